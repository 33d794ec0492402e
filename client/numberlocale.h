#pragma once

// The number separators of the user's locale, for the amount formats of common/numbers.h.

#include "common/numbers.h"

class QLocale;

// The decimal and thousands separators of a locale.
NumberSeparators SeparatorsOf(const QLocale& locale);

// Makes the system locale's separators the process-wide default (called at start).
void ApplySystemNumberSeparators();
