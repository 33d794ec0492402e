#include "notices/hedefegit.h"

#include "client/anapencere.h"
#include "notices/noticeslogic.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMainWindow>
#include <QTabWidget>

namespace {

void SayfayaGec(AnaPencere& pencere, QWidget* page) {
    QTabWidget* pages = pencere.Sayfalar();
    if (pages != nullptr && page != nullptr) {
        pages->setCurrentWidget(page);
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
