/*
 * Small helpers over a ClientDataSet: one sets the amount display format on floating-point fields,
 * one tests for an open dataset with records, and one scans the SEC field for a ticked record once
 * KayitVarmi has passed.
 */
#include "client/data/datasetutils.h"

#include "client/data/clientdataset.h"

void SayiFormatla(ClientDataSet& dataSet) {
    const QString format = QString::fromLatin1(kAmountFormat);
    dataSet.DisableControls();
    for (int f = 0; f < dataSet.FieldCount(); ++f) {
        if (dataSet.FieldTypeAt(f) == FieldType::Float) {
            dataSet.SetDisplayFormat(f, format);
        }
    }
    dataSet.EnableControls();
}

bool KayitVarmi(const ClientDataSet& dataSet) {
    return dataSet.Active() && dataSet.RecordCount() > 0;
}

bool SecimVarmi(ClientDataSet& dataSet) {
    if (!KayitVarmi(dataSet)) {
        return false;
    }
    Field sec = dataSet.FieldByName(QStringLiteral("SEC"));
    dataSet.First();
    while (!dataSet.Eof()) {
        if (sec.AsInteger() == 1) {
            return true;
        }
        dataSet.Next();
    }
    return false;
}
