#pragma once

// The one answer to a quantity that is no whole number, wherever a quantity is typed (line
// entry, quick order): the program never reads such a text as another number.
inline constexpr const char* kHataliMiktar = "Hatalı Miktar";
