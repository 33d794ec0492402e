#pragma once

// Acting on the target text of an announcement or an opening advertisement in the main window.

#include <QString>

class AnaPencere;

// "#KAMPANYA#" makes the campaign page `skampanyali` the active page, "#YENİ#" the new-products
// page `syeniler`; any other text that is not blank goes into the search box `araedit` and is
// searched as if the search button `SpeedButton2` had been pressed; a blank text does nothing.
void HedefeGit(AnaPencere& pencere, const QString& arama);
