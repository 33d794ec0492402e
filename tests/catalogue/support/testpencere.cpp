/*
 * Builds the test main window's widget tree and fills the control table that the pages read
 * through Kontroller(). The constructor points the connection at the loopback address and the
 * given port, and sets a fixed account and user identity. It then creates the search bar, six
 * hidden busy labels, eight named tabs and five menus, storing each control in kontroller_ through
 * member pointers. The lookup helpers find pages and actions by objectName among the window's
 * descendants, so a test reaches a control by the same name the pages use.
 */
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

// Adds a menu entry with the UTF-8 caption and gives it the objectName that Eylem later finds it
// by.
QAction* Add(QMenu* menu, const char* name, const char* caption) {
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

TestPencere::TestPencere(unsigned short port) {
    setWindowTitle(QStringLiteral("Zubra Group B2B Programı"));
    // The port is kept as decimal text, so 8211 becomes "8211"; the default port 0 is stored as
    // "0".
    bagc.HostName = "127.0.0.1";
    bagc.Port = std::to_string(port);
    bagc.ConnectTimeout = std::chrono::milliseconds(2000);
    // Fixed account and user identity that the pages read through Bilgi().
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
    // Each entry pairs an objectName with a member pointer into PencereKontrolleri, so one loop
    // both creates the label and stores it in the matching field of kontroller_.
    const std::pair<const char*, QWidget * PencereKontrolleri::*> gifs[] = {
        {"gifstokara", &PencereKontrolleri::gifstokara},
        {"gifyeniler", &PencereKontrolleri::gifyeniler},
        {"gifkampanyali", &PencereKontrolleri::gifkampanyali},
        {"gifsepet", &PencereKontrolleri::gifsepet},
        {"gifoncekiler", &PencereKontrolleri::gifoncekiler},
        {"gifekstre", &PencereKontrolleri::gifekstre}};
    for (const auto& [name, control] : gifs) {
        auto* label = new QLabel(QStringLiteral("..."), bar);
        label->setObjectName(QString::fromLatin1(name));
        label->setVisible(false);
        barLayout->addWidget(label);
        kontroller_.*control = label;
    }
    root->addWidget(bar);

    sPageControl1 = new QTabWidget(central);
    sPageControl1->setObjectName(QStringLiteral("sPageControl1"));
    // Each entry holds objectName, UTF-8 tab caption and kontroller_ field; the table order is the
    // tab order, so sstoklistesi is tab 0.
    const struct {
        const char* name;
        const char* caption;
        QWidget* PencereKontrolleri::*control;
    } pages[] = {{"sstoklistesi", "Stok Listesi", &PencereKontrolleri::sstoklistesi},
                 {"ssepet", "Sepet", &PencereKontrolleri::ssepet},
                 {"syeniler", "Yeni Stoklar", &PencereKontrolleri::syeniler},
                 {"skampanyali", "Kampanyalı Stoklar", &PencereKontrolleri::skampanyali},
                 {"sonceki", "Önceki Siparişler", &PencereKontrolleri::sonceki},
                 {"sTabbakiyeler", "Bakiyeler", &PencereKontrolleri::sTabbakiyeler},
                 {"sccariekstre", "Cari Ekstre", &PencereKontrolleri::sccariekstre},
                 {"ss", "Sanal Pos", &PencereKontrolleri::ss}};
    for (const auto& page : pages) {
        // Parented to the tab widget, the page is a descendant of the window, which is what lets
        // Sayfa find it by name.
        auto* widget = new QWidget(sPageControl1);
        widget->setObjectName(QString::fromLatin1(page.name));
        sPageControl1->addTab(widget, QString::fromUtf8(page.caption));
        kontroller_.*page.control = widget;
    }
    root->addWidget(sPageControl1, 1);
    setCentralWidget(central);

    popstok = new QMenu(this);
    popstok->setObjectName(QStringLiteral("popstok"));
    kontroller_.S2 = Add(popstok, "S2", "Sepete Ekle");
    popstok->addSeparator();
    kontroller_.B1 = Add(popstok, "B1", "Sipariş Bakiyeleriniz");
    popstok->addSeparator();
    kontroller_.S3 = Add(popstok, "S3", "Siparişleri Göster");
    popstok->addSeparator();
    kontroller_.StokHareketleri1 = Add(popstok, "StokHareketleri1", "Stok Hareketleri");

    auto* poponceki = new QMenu(this);
    poponceki->setObjectName(QStringLiteral("poponceki"));
    kontroller_.poponceki = poponceki;
    kontroller_.S1 = Add(poponceki, "S1", "Siparişi İncele");
    poponceki->addSeparator();
    kontroller_.SipariBakiyeleriniz1 = Add(poponceki, "SipariBakiyeleriniz1", "Sipariş Bakiyeleriniz");
    poponceki->addSeparator();
    kontroller_.T1 = Add(poponceki, "T1", "Tüm Siparişler");
    // Genelmenu is kept in no member: only its R1 action reaches kontroller_, and the menu lives
    // as a child of the window.
    auto* genel = new QMenu(this);
    genel->setObjectName(QStringLiteral("Genelmenu"));
    kontroller_.R1 = Add(genel, "R1", "Raporlar");

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    kontroller_.Deitir1 = Add(PopupMenu1, "Deitir1", "Satır Değiştir");
    PopupMenu1->addSeparator();
    kontroller_.SatrSil1 = Add(PopupMenu1, "SatrSil1", "Satır Sil");
    PopupMenu1->addSeparator();
    kontroller_.HepsiniSil1 = Add(PopupMenu1, "HepsiniSil1", "Hepsini Sil");

    kontroller_.popekstre = new QMenu(this);
    kontroller_.popekstre->setObjectName(QStringLiteral("popekstre"));
    kontroller_.H1 = Add(kontroller_.popekstre, "H1", "Hareket İncele");
    // The bar widgets and menus held as public members are copied into kontroller_ too, because
    // Kontroller() returns the struct by value and the pages see only that copy.
    kontroller_.araedit = araedit;
    kontroller_.SpeedButton2 = SpeedButton2;
    kontroller_.SpeedButton1 = SpeedButton1;
    kontroller_.popstok = popstok;
    kontroller_.PopupMenu1 = PopupMenu1;
    resize(1300, 800);
}

TestPencere::~TestPencere() = default;

// findChild searches all descendants recursively and returns null when no object has the name.
QWidget* TestPencere::Sayfa(const char* name) const {
    return findChild<QWidget*>(QString::fromLatin1(name));
}

// Setting the page that is already current leaves the index unchanged, so QTabWidget emits no
// currentChanged.
void TestPencere::SayfaGoster(const char* name) {
    sPageControl1->setCurrentWidget(Sayfa(name));
}

// For a widget that is not a tab, indexOf gives -1, and tabText(-1) is an empty string.
QString TestPencere::SayfaBasligi(const char* name) const {
    return sPageControl1->tabText(sPageControl1->indexOf(Sayfa(name)));
}

// Menu actions are found as well, because each menu is a child of the window and addAction parents
// its action to the menu.
QAction* TestPencere::Eylem(const char* name) const {
    return findChild<QAction*>(QString::fromLatin1(name));
}
