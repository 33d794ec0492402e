#pragma once

class ClientDataSet;

// The display format of floating-point amounts on every page.
inline constexpr const char* kAmountFormat = "#,###,##0.00";

// Gives every field of exact type Float the display format "#,###,##0.00"; integer, currency
// and decimal fields are left alone. Called after each load of a packet that the user sees.
void SayiFormatla(ClientDataSet& dataSet);

// True when the dataset is open and holds at least one record.
bool KayitVarmi(const ClientDataSet& dataSet);

// True when a record has SEC equal to 1. Walks from the first record and leaves the current
// record on the first selected one, or at the end when there is none.
bool SecimVarmi(ClientDataSet& dataSet);
