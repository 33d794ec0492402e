#include "notices/hedefegit.h"

#include "client/anapencere.h"
#include "notices/noticeslogic.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMainWindow>
#include <QTabWidget>

namespace {

void SayfayaGec(AnaPencere& pencere, const QString& name) {
    QTabWidget* pages = pencere.Sayfalar();
    QWidget* page = pencere.Pencere()->findChild<QWidget*>(name);
    if (pages != nullptr && page != nullptr) {
        pages->setCurrentWidget(page);
    }
}

} // namespace

void HedefeGit(AnaPencere& pencere, const QString& arama) {
    switch (HedefBul(arama)) {
    case HedefTuru::Kampanya:
        SayfayaGec(pencere, QStringLiteral("skampanyali"));
        break;
    case HedefTuru::Yeni:
        SayfayaGec(pencere, QStringLiteral("syeniler"));
        break;
    case HedefTuru::Arama: {
        QMainWindow* w = pencere.Pencere();
        auto* araedit = w->findChild<QLineEdit*>(QStringLiteral("araedit"));
        auto* ara = w->findChild<QAbstractButton*>(QStringLiteral("SpeedButton2"));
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
