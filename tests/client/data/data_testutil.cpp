/*
 * Provides the shared setup for the data tests: DataTestApp creates one QApplication on first use,
 * and MakePacket turns rows of texts into a DataPacket that the tests load into a ClientDataSet.
 */
#include "tests/client/data/data_testutil.h"

#include "common/dates.h"

QApplication& DataTestApp() {
    static int argc = 1;
    static char name[] = "client_data_tests";
    static char* argv[] = {name, nullptr};
    // The lambda runs only on the first call, so every later call returns the same application.
    // argc and argv are static because QApplication keeps references to them. The offscreen
    // platform is set only when the environment names none.
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        return new QApplication(argc, argv);
    }();
    return *app;
}

DataPacket MakePacket(const std::vector<ColumnDef>& columns,
                      const std::vector<std::vector<std::string>>& rows) {
    DataPacket packet(columns);
    for (const auto& row : rows) {
        size_t r = packet.AppendRow();
        for (size_t c = 0; c < row.size() && c < columns.size(); ++c) {
            const std::string& v = row[c];
            // An empty text stays a null cell. A Date or DateTime text that parses becomes a day
            // number. Any text that fails to parse, or any other column type, is stored as text.
            // Texts past the last column are ignored.
            if (v.empty()) {
                continue;
            }
            double day = 0;
            if (columns[c].type == FieldType::Date && ParseDateText(v, day)) {
                packet.SetDouble(r, c, day);
            } else if (columns[c].type == FieldType::DateTime && ParseDateTimeText(v, day)) {
                packet.SetDouble(r, c, day);
            } else {
                packet.SetString(r, c, v);
            }
        }
    }
    return packet;
}
