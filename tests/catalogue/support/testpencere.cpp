#include "tests/catalogue/support/testpencere.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QAction* Add(QMenu* menu, const char* name, const char* caption) {
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

TestPencere::TestPencere(unsigned short port) {
    setWindowTitle(QStringLiteral("Zubra Group B2B Programı"));
    bagc.HostName = "127.0.0.1";
    bagc.Port = std::to_string(port);
    bagc.ConnectTimeout = std::chrono::milliseconds(2000);
    sbilgi.SetCARINO(3);
    sbilgi.SetSirano(7);
    sbilgi.SetMusteriTipi(3);
    sbilgi.SetADI("Ayşe Demir");
    sbilgi.SetCariAdi("Öz Oto Yedek Parça");

    auto* central = new QWidget(this);
    auto* root = new QVBoxLayout(central);
    auto* bar = new QWidget(central);
    bar->setObjectName(QStringLiteral("Panel2"));
    auto* barLayout = new QHBoxLayout(bar);
    araedit = new QLineEdit(bar);
    araedit->setObjectName(QStringLiteral("araedit"));
    SpeedButton2 = new QToolButton(bar);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setToolTip(QStringLiteral("Ara"));
    SpeedButton1 = new QToolButton(bar);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setToolTip(QStringLiteral("Temizle"));
    barLayout->addWidget(araedit, 1);
    barLayout->addWidget(SpeedButton2);
    barLayout->addWidget(SpeedButton1);
    for (const char* gif : {"gifstokara", "gifyeniler", "gifkampanyali", "gifsepet"}) {
        auto* label = new QLabel(QStringLiteral("..."), bar);
        label->setObjectName(QString::fromLatin1(gif));
        label->setVisible(false);
        barLayout->addWidget(label);
    }
    root->addWidget(bar);

    sPageControl1 = new QTabWidget(central);
    sPageControl1->setObjectName(QStringLiteral("sPageControl1"));
    const std::pair<const char*, const char*> pages[] = {{"sstoklistesi", "Stok Listesi"},
                                                         {"ssepet", "Sepet"},
                                                         {"syeniler", "Yeni Stoklar"},
                                                         {"skampanyali", "Kampanyalı Stoklar"}};
    for (const auto& [name, caption] : pages) {
        auto* page = new QWidget(sPageControl1);
        page->setObjectName(QString::fromLatin1(name));
        sPageControl1->addTab(page, QString::fromUtf8(caption));
    }
    root->addWidget(sPageControl1, 1);
    setCentralWidget(central);

    popstok = new QMenu(this);
    popstok->setObjectName(QStringLiteral("popstok"));
    Add(popstok, "S2", "Sepete Ekle");
    popstok->addSeparator();
    Add(popstok, "B1", "Sipariş Bakiyeleriniz");
    popstok->addSeparator();
    Add(popstok, "S3", "Siparişleri Göster");
    popstok->addSeparator();
    Add(popstok, "StokHareketleri1", "Stok Hareketleri");

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Add(PopupMenu1, "Deitir1", "Satır Değiştir");
    PopupMenu1->addSeparator();
    Add(PopupMenu1, "SatrSil1", "Satır Sil");
    PopupMenu1->addSeparator();
    Add(PopupMenu1, "HepsiniSil1", "Hepsini Sil");
    resize(1300, 800);
}

TestPencere::~TestPencere() = default;

QWidget* TestPencere::Sayfa(const char* name) const {
    return findChild<QWidget*>(QString::fromLatin1(name));
}

void TestPencere::SayfaGoster(const char* name) {
    sPageControl1->setCurrentWidget(Sayfa(name));
}

QString TestPencere::SayfaBasligi(const char* name) const {
    return sPageControl1->tabText(sPageControl1->indexOf(Sayfa(name)));
}

QAction* TestPencere::Eylem(const char* name) const {
    return findChild<QAction*>(QString::fromLatin1(name));
}
