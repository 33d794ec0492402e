#include "notices/hedefegit.h"

#include "client/anapencere.h"
#include "notices/noticeslogic.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMainWindow>
#include <QTabWidget>

namespace {

// A target opens a page only where the user has that page: the campaign page, hidden for a
// dealer of customer type 4, stays hidden when an announcement or a banner points at it.
void SayfayaGec(AnaPencere& pencere, QWidget* page) {
    QTabWidget* pages = pencere.Sayfalar();
    if (pages == nullptr || page == nullptr) {
        return;
    }
    const int index = pages->indexOf(page);
    if (index >= 0 && pages->isTabVisible(index)) {
        pages->setCurrentIndex(index);
    }
}

} // namespace

void HedefeGit(AnaPencere& pencere, const QString& arama) {
    switch (HedefBul(arama)) {
    case HedefTuru::Kampanya:
        SayfayaGec(pencere, pencere.Kontroller().skampanyali);
        break;
    case HedefTuru::Yeni:
        SayfayaGec(pencere, pencere.Kontroller().syeniler);
        break;
    case HedefTuru::Arama: {
        const PencereKontrolleri k = pencere.Kontroller();
        QLineEdit* araedit = k.araedit;
        QAbstractButton* ara = k.SpeedButton2;
        if (araedit != nullptr) {
            araedit->setText(arama);
        }
        if (ara != nullptr) {
            ara->click();
        }
        break;
    }
    case HedefTuru::Hicbiri:
        break;
    }
}
