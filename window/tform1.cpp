/*
 * The main window builds its whole frame in the constructor and then hands it to the subject
 * modules, which reach its controls through the Kontroller and DuyuruAlanlari records. The menus
 * are built first because the header's menu button and those records need them; the header, search
 * bar, pages, legend and bottom strip are then stacked in one zero-margin column. FormCreate runs
 * Hazirla, the modal login and, only after a successful login, the start-up job. That job's steps
 * run one after another off the user-interface thread and report their errors back on it, sharing
 * the acilisIsi record whose QPointer fields become null once the window or the notice module is
 * gone. A close request always goes through a confirmation that either ends the server session and
 * the process or refuses the close.
 */
#include "window/tform1.h"

#include "remote/transport.h"

#include "account/cariekstresayfasi.h"
#include "account/hesapgecmisimodulu.h"
#include "account/sanalpossayfasi.h"
#include "client/await.h"
#include "client/config.h"
#include "client/exitpoint.h"
#include "client/kayanserit.h"
#include "client/mesgulgosterge.h"
#include "client/messages.h"
#include "client/shell.h"
#include "client/uithread.h"
#include "notices/duyurumodulu.h"
#include "orders/sepetsayfasi.h"
#include "platform/identity.h"
#include "requests/tkullanicikayit.h"
#include "requests/tmailform.h"
#include "window/musteritipi.h"
#include "window/satismasasimodulu.h"
#include "window/siparismodulu.h"
#include "window/tabdrawing.h"
#include "window/tgirisform.h"
#include "window/yenidengiris.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Creates a label owned by parent and gives it an object name equal to its member's name, the form
// in which the style sheets below select widgets (#Panel1, QToolButton#Button3).
QLabel* NamedLabel(const char* name, QWidget* parent, const QString& text = QString()) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromUtf8(name));
    return label;
}

// A negative height leaves the panel's height to its layout and 0 or more fixes it. BuildHeader
// thus gets a 100-pixel header, while GridPanel1 (-1) takes whatever its three rows need.
QWidget* NamedPanel(const char* name, QWidget* parent, int height) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QString::fromUtf8(name));
    if (height >= 0) {
        panel->setFixedHeight(height);
    }
    return panel;
}

// The action is created by the menu's addAction, so the menu owns it and it goes with the menu.
QAction* NamedAction(QMenu* menu, const char* name, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromUtf8(name));
    return action;
}

QMenu* NamedMenu(const char* name, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QString::fromUtf8(name));
    return menu;
}

// Each busy indicator is a 24 × 24 widget added hidden to the given row, so it takes no room in
// the search bar until something shows it.
MesgulGosterge* BusyIndicator(const char* name, QWidget* parent, QLayout* layout) {
    auto* indicator = new MesgulGosterge(parent);
    indicator->setObjectName(QString::fromUtf8(name));
    indicator->setFixedSize(24, 24);
    indicator->hide();
    layout->addWidget(indicator);
    return indicator;
}

} // namespace

// The stock status symbols of the legend are the data grid's icons.
static void LoadGridIcons() {
    // Registers the compiled resource gridicons so that ":/icons/grid/..." paths resolve. It has
    // to run before BuildLegend loads the status pixmaps.
    Q_INIT_RESOURCE(gridicons);
}

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form1"));
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Form1Client"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    // The order of these calls is the top-to-bottom order of the window: header and top banner
    // strip (BuildHeader adds both itself), search bar, pages, legend, bottom strip. BuildMenus
    // comes first because BuildHeader attaches Genelmenu to Button3.
    BuildMenus();
    BuildHeader(central);
    BuildSearchBar(central);
    BuildPages();
    // Only the page control gets a stretch factor; every other row has a fixed height, so all
    // extra height of the window goes to the pages.
    layout->addWidget(sPageControl1, 1);
    BuildLegend();
    layout->addWidget(Panel3);
    BuildBottom();
    layout->addWidget(Panel5);

    // The size is the normal-state geometry the window returns to when it is no longer maximised.
    resize(1200, 760);
    setWindowState(Qt::WindowMaximized);
    // Focus set before the window is shown; showEvent sets it once more on the first show.
    araedit->setFocus();

    // The subject modules take the frame's controls they use through AnaPencere.
    siparisModulu = new SiparisModulu(*this, this);
    duyuruModulu = new DuyuruModulu(*this, this);
    // The account history; the stock menu's items act on the stock list's focused stock.
    hesapModulu = new HesapGecmisiModulu(
        *this, [this] { return siparisModulu != nullptr ? siparisModulu->OdakliStokNo() : -1; }, this);
    // A basket change made from the account history is taken over by the order module.
    connect(hesapModulu, &HesapGecmisiModulu::SepetDegisti, siparisModulu, &SiparisModulu::SepetAl);
    // Every counter reloads after the action that changes it.
    connect(&siparisModulu->Sepet(), &SepetSayfasi::SepetYenilendi, duyuruModulu,
            &DuyuruModulu::SayaclariYenile);
    connect(hesapModulu, &HesapGecmisiModulu::BakiyelerYuklendi, duyuruModulu,
            &DuyuruModulu::SayaclariYenile);
    cariEkstre = new CariEkstreSayfasi(*this, this);
    sanalPos = new SanalPosSayfasi(*this, this);
    satisMasasiModulu = new SatisMasasiModulu(*this, this);
}

// Each pointer is set to null right after its delete, so code running during the rest of the
// teardown (such as hesapModulu's stock lambda) finds no module instead of a freed one.
// hesapModulu goes before siparisModulu, whose focused stock its lambda asks for.
TForm1::~TForm1() {
    YenidenGirisKaldir();
    // The pages watch the window's events and reach it through AnaPencere; they go first,
    // while the window is still whole, so that no page sees the window's own teardown.
    delete satisMasasiModulu;
    satisMasasiModulu = nullptr;
    delete duyuruModulu;
    duyuruModulu = nullptr;
    delete hesapModulu;
    hesapModulu = nullptr;
    delete siparisModulu;
    siparisModulu = nullptr;
    delete cariEkstre;
    cariEkstre = nullptr;
    delete sanalPos;
    sanalPos = nullptr;
}

QString TForm1::ApplicationTitle() {
    return QStringLiteral("Zubra Group B2B");
}

QString TForm1::MainWindowCaption() {
    return QStringLiteral("Zubra Group B2B Programı");
}

QTabWidget* TForm1::Sayfalar() {
    return sPageControl1;
}

// Hands out the frame's own controls by name; the window keeps ownership of all of them. This is
// only meaningful after the Build steps, which the constructor runs before any module is created.
PencereKontrolleri TForm1::Kontroller() {
    return {.araedit = araedit,
            .SpeedButton2 = SpeedButton2,
            .SpeedButton1 = SpeedButton1,
            .sstoklistesi = sstoklistesi,
            .gifstokara = gifstokara,
            .popstok = popstok,
            .S2 = S2,
            .syeniler = syeniler,
            .gifyeniler = gifyeniler,
            .skampanyali = skampanyali,
            .gifkampanyali = gifkampanyali,
            .ssepet = ssepet,
            .gifsepet = gifsepet,
            .PopupMenu1 = PopupMenu1,
            .Deitir1 = Deitir1,
            .SatrSil1 = SatrSil1,
            .HepsiniSil1 = HepsiniSil1,
            .B1 = B1,
            .S3 = S3,
            .StokHareketleri1 = StokHareketleri1,
            .sonceki = sonceki,
            .gifoncekiler = gifoncekiler,
            .poponceki = poponceki,
            .S1 = S1,
            .SipariBakiyeleriniz1 = SipariBakiyeleriniz1,
            .T1 = T1,
            .sTabbakiyeler = sTabbakiyeler,
            .R1 = R1,
            .sccariekstre = sccariekstre,
            .gifekstre = gifekstre,
            .popekstre = popekstre,
            .H1 = H1,
            .ss = ss};
}

// The controls the notice module fills: its page, its busy indicator, both banners, the bottom
// strip and the notice line.
DuyuruKontrolleri TForm1::DuyuruAlanlari() {
    return {.sTabSheetduyuru = sTabSheetduyuru,
            .gifduyuru = gifduyuru,
            .RxGIFAnimator1 = RxGIFAnimator1,
            .RxGIFAnimator2 = RxGIFAnimator2,
            .Panel5 = Panel5,
            .RealTimeMarquee1 = RealTimeMarquee1,
            .Image3 = Image3,
            .kayanyazi = kayanyazi};
}

// Only the four general items get handlers here. The stock, basket, previous-order and statement
// menus are built without handlers and are handed out through Kontroller.
void TForm1::BuildMenus() {
    Genelmenu = NamedMenu("Genelmenu", this);
    M1 = NamedAction(Genelmenu, "M1", QStringLiteral("Mail Gönder"));
    Genelmenu->addSeparator();
    N4 = NamedAction(Genelmenu, "N4", QStringLiteral("Şifre Değiştirme İsteği"));
    Genelmenu->addSeparator();
    // The web-site item starts without text; Hazirla sets it to the configured web address.
    httpwwwquvoracom1 = NamedAction(Genelmenu, "httpwwwquvoracom1", QString());
    Genelmenu->addSeparator();
    G1 = NamedAction(Genelmenu, "G1", QStringLiteral("Çıkış"));
    Genelmenu->addSeparator();
    R1 = NamedAction(Genelmenu, "R1", QStringLiteral("Raporlar"));
    // Hidden until MusteriTipiKurallari shows it for a customer type whose rule allows reports.
    R1->setVisible(false);

    popstok = NamedMenu("popstok", this);
    S2 = NamedAction(popstok, "S2", QStringLiteral("Sepete Ekle"));
    popstok->addSeparator();
    B1 = NamedAction(popstok, "B1", QStringLiteral("Sipariş Bakiyeleriniz"));
    popstok->addSeparator();
    S3 = NamedAction(popstok, "S3", QStringLiteral("Siparişleri Göster"));
    popstok->addSeparator();
    StokHareketleri1 = NamedAction(popstok, "StokHareketleri1", QStringLiteral("Stok Hareketleri"));

    PopupMenu1 = NamedMenu("PopupMenu1", this);
    Deitir1 = NamedAction(PopupMenu1, "Deitir1", QStringLiteral("Satır Değiştir"));
    PopupMenu1->addSeparator();
    SatrSil1 = NamedAction(PopupMenu1, "SatrSil1", QStringLiteral("Satır Sil"));
    PopupMenu1->addSeparator();
    HepsiniSil1 = NamedAction(PopupMenu1, "HepsiniSil1", QStringLiteral("Hepsini Sil"));

    poponceki = NamedMenu("poponceki", this);
    S1 = NamedAction(poponceki, "S1", QStringLiteral("Siparişi İncele"));
    poponceki->addSeparator();
    SipariBakiyeleriniz1 =
        NamedAction(poponceki, "SipariBakiyeleriniz1", QStringLiteral("Sipariş Bakiyeleriniz"));
    poponceki->addSeparator();
    T1 = NamedAction(poponceki, "T1", QStringLiteral("Tüm Siparişler"));

    popekstre = NamedMenu("popekstre", this);
    H1 = NamedAction(popekstre, "H1", QStringLiteral("Hareket İncele"));

    connect(M1, &QAction::triggered, this, [this] { M1Click(); });
    connect(N4, &QAction::triggered, this, [this] { N4Click(); });
    connect(G1, &QAction::triggered, this, [this] { G1Click(); });
    connect(httpwwwquvoracom1, &QAction::triggered, this, [this] { httpwwwquvoracom1Click(); });
}

void TForm1::BuildHeader(QWidget* central) {
    Panel1 = NamedPanel("Panel1", central, 100);
    Panel1->setAttribute(Qt::WA_StyledBackground);
    Panel1->setStyleSheet(
        QStringLiteral("#Panel1 { background: #FFFFFF; border-bottom: 1px solid #AEB8C4; }"));
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(8, 4, 8, 4);

    Image1 = NamedLabel("Image1", Panel1);
    Image1->setPixmap(QIcon(QStringLiteral(":/frame/logo.svg")).pixmap(QSize(220, 90)));
    row->addWidget(Image1);

    GridPanel1 = NamedPanel("GridPanel1", Panel1, -1);
    auto* grid = new QGridLayout(GridPanel1);
    grid->setContentsMargins(16, 6, 8, 6);
    grid->setVerticalSpacing(4);
    const QString captionStyle = QStringLiteral("font-weight: bold; color: #1F3A56;");
    // rows and names are matched by the index r, so reordering one array without the other gives a
    // label the object name of another member.
    const std::pair<const char*, QLabel**> rows[] = {
        {"Kullanıcı: ", &kullanicilbl}, {"Firma: ", &cariadilbl}, {"Temsilci: ", &saticilbl}};
    const char* names[] = {"kullanicilbl", "cariadilbl", "saticilbl"};
    int r = 0;
    for (const auto& [caption, target] : rows) {
        auto* head = new QLabel(QString::fromUtf8(caption), GridPanel1);
        head->setStyleSheet(captionStyle);
        *target = NamedLabel(names[r], GridPanel1);
        (*target)->setTextFormat(Qt::PlainText);
        grid->addWidget(head, r, 0);
        grid->addWidget(*target, r, 1);
        ++r;
    }
    grid->setColumnStretch(1, 1);
    row->addWidget(GridPanel1, 1);

    // The header banner: its picture stretched over the place.
    RxGIFAnimator1 = NamedLabel("RxGIFAnimator1", Panel1);
    RxGIFAnimator1->setAlignment(Qt::AlignCenter);
    RxGIFAnimator1->setScaledContents(true);
    RxGIFAnimator1->setFixedSize(409, 92);
    row->addWidget(RxGIFAnimator1);

    Button3 = new QToolButton(Panel1);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setIcon(QIcon(QStringLiteral(":/frame/menu.svg")));
    Button3->setIconSize(QSize(40, 40));
    // With MenuButtonPopup only the arrow part opens Genelmenu; nothing is connected to the main
    // part here. The 16-pixel right padding leaves room for the 16-pixel menu-button part in the
    // style sheet.
    Button3->setPopupMode(QToolButton::MenuButtonPopup);
    Button3->setMenu(Genelmenu);
    Button3->setFixedSize(72, 60);
    Button3->setStyleSheet(QStringLiteral(
        "QToolButton#Button3 { background: #F4F6F9; border: 1px solid #AEB8C4; border-radius: 4px;"
        " padding-right: 16px; }"
        "QToolButton#Button3:hover { background: #E3ECF6; }"
        "QToolButton#Button3::menu-button { border-left: 1px solid #AEB8C4; width: 16px; }"));
    row->addWidget(Button3);

    central->layout()->addWidget(Panel1);

    // Zero pixels high, so the top banner strip takes no room until its height is changed.
    RxGIFAnimator2 = NamedLabel("RxGIFAnimator2", central);
    RxGIFAnimator2->setFixedHeight(0);
    RxGIFAnimator2->setAlignment(Qt::AlignCenter);
    central->layout()->addWidget(RxGIFAnimator2);
}

void TForm1::BuildSearchBar(QWidget* central) {
    Panel2 = NamedPanel("Panel2", central, 35);
    auto* row = new QHBoxLayout(Panel2);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(4);

    Image2 = NamedLabel("Image2", Panel2);
    Image2->setPixmap(QIcon(QStringLiteral(":/frame/ara.svg")).pixmap(QSize(24, 24)));
    row->addWidget(Image2);

    araedit = new QLineEdit(Panel2);
    araedit->setObjectName(QStringLiteral("araedit"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(20);
    araedit->setFont(font);
    araedit->setFixedWidth(420);
    row->addWidget(araedit);

    SpeedButton2 = new QToolButton(Panel2);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setToolTip(QStringLiteral("Ara"));
    SpeedButton2->setIcon(QIcon(QStringLiteral(":/frame/ara.svg")));
    SpeedButton2->setAutoRaise(true);
    row->addWidget(SpeedButton2);

    SpeedButton1 = new QToolButton(Panel2);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setToolTip(QStringLiteral("Temizle"));
    SpeedButton1->setIcon(QIcon(QStringLiteral(":/frame/temizle.svg")));
    SpeedButton1->setAutoRaise(true);
    row->addWidget(SpeedButton1);

    // Hidden until MusteriTipiKurallari shows it for a customer type whose rule allows choosing
    // another customer.
    musteritus = new QPushButton(QStringLiteral("Başka Cari Seç"), Panel2);
    musteritus->setObjectName(QStringLiteral("musteritus"));
    musteritus->hide();
    row->addWidget(musteritus);

    gifstokara = BusyIndicator("gifstokara", Panel2, row);
    gifyeniler = BusyIndicator("gifyeniler", Panel2, row);
    gifkampanyali = BusyIndicator("gifkampanyali", Panel2, row);
    gifduyuru = BusyIndicator("gifduyuru", Panel2, row);
    gifoncekiler = BusyIndicator("gifoncekiler", Panel2, row);
    gifsepet = BusyIndicator("gifsepet", Panel2, row);
    gifekstre = BusyIndicator("gifekstre", Panel2, row);
    // The stretch keeps the buttons and any shown busy indicators packed to the left.
    row->addStretch(1);

    central->layout()->addWidget(Panel2);
}

void TForm1::BuildPages() {
    sPageControl1 = new SayfaKontrolu(this);
    sPageControl1->setObjectName(QStringLiteral("sPageControl1"));
    struct Page {
        const char* name;
        const char* caption;
        const char* symbol;
        QWidget** target;
    };
    // The array order is the tab order, indexes 0 to 8. The symbol builds the icon path; "sepet",
    // for example, gives ":/pages/sepet.svg". None of these captions holds "=", so the tab drawing
    // takes each whole as its title without a mark.
    const Page pages[] = {
        {"sstoklistesi", "Stok Listesi", "stoklistesi", &sstoklistesi},
        {"ssepet", "Sepet", "sepet", &ssepet},
        {"sonceki", "Önceki Siparişler", "onceki", &sonceki},
        {"sccariekstre", "Cari Ekstre", "ekstre", &sccariekstre},
        {"syeniler", "Yeni Stoklar", "yeniler", &syeniler},
        {"skampanyali", "Kampanyalı Stoklar", "kampanyali", &skampanyali},
        {"sTabSheetduyuru", "Duyurular", "duyuru", &sTabSheetduyuru},
        {"sTabbakiyeler", "Bakiyeler", "bakiyeler", &sTabbakiyeler},
        {"ss", "Sanal Pos", "sanalpos", &ss},
    };
    for (const Page& page : pages) {
        auto* widget = new QWidget(sPageControl1);
        widget->setObjectName(QString::fromUtf8(page.name));
        sPageControl1->addTab(widget,
                              QIcon(QStringLiteral(":/pages/%1.svg").arg(QString::fromUtf8(page.symbol))),
                              QString::fromUtf8(page.caption));
        *page.target = widget;
    }
    // The program starts on the stock list.
    sPageControl1->setCurrentIndex(0);
}

void TForm1::BuildLegend() {
    Panel3 = NamedPanel("Panel3", this, 27);
    auto* row = new QHBoxLayout(Panel3);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("Durum Açıklaması:    "), Panel3);
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    row->addWidget(title);
    LoadGridIcons();
    // The stock status symbols of the stock list, with their meaning.
    const std::pair<int, const char*> entries[] = {{1, " Stok mevcut  "},  {2, " Telefon Açınız  "},
                                                   {3, " Yolda  "},        {5, " Tedarik Sürecinde "},
                                                   {4, " Özel Sipariş  "}, {0, " Yok  "}};
    for (const auto& [status, text] : entries) {
        auto* symbol = new QLabel(Panel3);
        symbol->setObjectName(QStringLiteral("durum%1").arg(status));
        symbol->setPixmap(
            QIcon(QStringLiteral(":/icons/grid/durum%1.svg").arg(status)).pixmap(QSize(16, 16)));
        row->addWidget(symbol);
        row->addWidget(new QLabel(QString::fromUtf8(text), Panel3));
    }
    row->addStretch(1);
}

void TForm1::BuildBottom() {
    // The bottom picture strip (hidden until a picture arrives) above the 40-pixel notice line.
    Panel5 = NamedPanel("Panel5", this, 40);
    auto* column = new QVBoxLayout(Panel5);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    Panel4 = NamedPanel("Panel4", Panel5, -1);
    auto* strip = new QHBoxLayout(Panel4);
    strip->setContentsMargins(0, 0, 0, 0);
    RealTimeMarquee1 = new KayanSerit(Panel4);
    RealTimeMarquee1->setObjectName(QStringLiteral("RealTimeMarquee1"));
    RealTimeMarquee1->hide();
    strip->addWidget(RealTimeMarquee1);
    Image3 = NamedLabel("Image3", Panel4);
    Image3->hide();
    column->addWidget(Panel4);
    kayanyazi = new KayanSerit(Panel5);
    kayanyazi->setObjectName(QStringLiteral("kayanyazi"));
    kayanyazi->setFixedHeight(40);
    column->addWidget(kayanyazi);
}

// Each call makes a new start-up record. Its form pointer becomes null if the window is destroyed,
// which lets a late step skip the window.
void TForm1::Hazirla() {
    // 1. The start-up job record.
    acilisIsi = std::make_shared<TForm1AcilisIsi>();
    acilisIsi->form = this;

    acilisIsi->duyurular = duyuruModulu;

    // 2. Opening advertisements not counted yet.
    duyuruModulu->_acilisadet = 0;

    // 3. Titles and the message font. The application's title "Zubra Group B2B" captions the
    //    general error display and names the minimised window (task bar); the window caption
    //    is "Zubra Group B2B Programı". The title is no application display name, which the
    //    platform would append to every window's title bar.
    SetApplicationTitle(ApplicationTitle());
    setWindowTitle(MainWindowCaption());
    setWindowIconText(ApplicationTitle());
    SetMessageFontPointSize(15);

    // 4. The login record with the computer's identity.
    FillIdentity();

    // 5. The main connection points at the application server.
    const ClientConfig config = CurrentConfig();
    bagc.HostName = config.serverHost;
    bagc.Port = config.serverPort;
    // Any value other than "https" gives "tcp/ip": "http" or an empty protocol both select
    // "tcp/ip".
    bagc.CommunicationProtocol = config.serverProtocol == "https" ? "https" : "tcp/ip";

    // 6. The web-site menu item shows the distributor's web address.
    httpwwwquvoracom1->setText(QString::fromStdString(config.webAddress));
}

// When the login fails, the process has already been asked to end and the start-up job is never
// started.
void TForm1::FormCreate() {
    Hazirla();
    // 7. The login; the process ends inside it unless the login succeeds.
    if (!GirisYap()) {
        return;
    }
    // 8. The start-up job.
    AcilisIsiniBaslat();
}

// Must run before GirisYap, because the login dialog is given the address of sbilgi and sends this
// identity with it.
void TForm1::FillIdentity() {
    sbilgi.SetBilgiSayarAdi(BilgisayarAdiAl());
    sbilgi.SetBilgisayarKullanici(KullaniciAdiAl());
    sbilgi.SetIcip(IcIpAl());
    sbilgi.SetBILGISAYARID(BilgisayarIdAl());
}

// The dialog gets the addresses of bagc and sbilgi, which outlive it. reset() destroys the dialog
// before the outcome is applied, so nothing holds those addresses afterwards. Any result other
// than Accepted, a closed dialog included, ends the process.
bool TForm1::GirisYap() {
    auto dialog = std::make_unique<Tgirisform>(this);
    dialog->bagim = &bagc;
    dialog->Bilgim = &sbilgi;
    const int result = dialog->exec();
    dialog.reset();
    if (result != QDialog::Accepted) {
        EndProcess(0);
        return false;
    }
    // sbilgi's customer type is the one the login filled in.
    MusteriTipiKurallari(sbilgi.MusteriTipi());
    // From now on a call whose session has ended asks for the password again.
    YenidenGirisKur(this, &bagc);
    return true;
}

void TForm1::MusteriTipiKurallari(int musteriTipi) {
    const MusteriTipiKurali kural = MusteriTipiKuraliAl(musteriTipi);
    musteritus->setVisible(kural.baskaCariSec);
    R1->setVisible(kural.raporlar);
    // indexOf looks up the campaign page's tab by its widget, so the lookup holds even if tabs are
    // reordered; setTabVisible hides or shows it by the rule.
    sPageControl1->setTabVisible(sPageControl1->indexOf(skampanyali), kural.kampanyaliSayfa);
    siparisModulu->MusteriTipiKurallari(musteriTipi);
}

void TForm1::AcilisIsiniBaslat() {
    // The shared record is copied into the job, so it lives as long as the job even if acilisIsi
    // is later replaced by another Hazirla call.
    AcilisIsi is = acilisIsi;
    Async([is] {
        using Adim = void (*)(const AcilisIsi&);
        for (Adim adim : {&AnaBilgiAl, &KayanYaziAl, &BannerREsimAl, &BannerREsimAlUst, &BannerREsimAlAlt,
                          &AcilisReklamAdetAl, &BalonYaz}) {
            // An exception from one step is kept in the record and the loop goes on, so a failing
            // step never stops the later ones.
            try {
                adim(is);
            } catch (...) {
                is->hatalar.push_back(std::current_exception());
            }
        }
    })->Await(this, [this, is] {
        // Runs after every step has finished. The kept errors are shown one by one in step order
        // and then cleared, so a record is never reported twice.
        AcilisReklamGoster();
        for (const std::exception_ptr& hata : is->hatalar) {
            ShowApplicationError(hata);
        }
        is->hatalar.clear();
    });
}

void TForm1::AnaBilgiAl(const AcilisIsi& is) {
    // The QPointer is read on the user-interface thread, so a window destroyed meanwhile is
    // skipped rather than touched.
    RunOnUiThread([&is] {
        if (is->form) {
            is->form->BasligiDoldur();
        }
    });
}

void TForm1::KayanYaziAl(const AcilisIsi& is) {
    // This and the remaining steps pass the notice module's QPointer to its static functions,
    // which receive it as the step's record holds it.
    DuyuruModulu::KayanYaziAl(is->duyurular);
}

void TForm1::BannerREsimAl(const AcilisIsi& is) {
    DuyuruModulu::BannerREsimAl(is->duyurular);
}

void TForm1::BannerREsimAlUst(const AcilisIsi& is) {
    DuyuruModulu::BannerREsimAlUst(is->duyurular);
}

void TForm1::BannerREsimAlAlt(const AcilisIsi& is) {
    DuyuruModulu::BannerREsimAlAlt(is->duyurular);
}

void TForm1::AcilisReklamAdetAl(const AcilisIsi& is) {
    DuyuruModulu::AcilisReklamAdetAl(is->duyurular);
}

void TForm1::BalonYaz(const AcilisIsi& is) {
    DuyuruModulu::BalonYaz(is->duyurular);
}

void TForm1::AcilisReklamGoster() {
    duyuruModulu->AcilisReklamGoster();
}

void TForm1::BasligiDoldur() {
    kullanicilbl->setText(QString::fromStdString(sbilgi.ADI()));
    cariadilbl->setText(QString::fromStdString(sbilgi.CariAdi()));
    // The representative line reads "<name> Telefonu: <phone> email: <mail>", put together from
    // three fields of the login record.
    saticilbl->setText(QString::fromStdString(sbilgi.SaticiAdi()) + QStringLiteral(" Telefonu: ") +
                       QString::fromStdString(sbilgi.SaticiTelefon()) + QStringLiteral(" email: ") +
                       QString::fromStdString(sbilgi.SaticiMail()));
}

void TForm1::FormCloseQuery(bool& CanClose) {
    // CanClose stays false on every path: on "Yes" the process ends inside this method, otherwise
    // the close is refused.
    CanClose = false;
    const MsgButton answer =
        MesajGoster(QStringLiteral("Programdan Çıkmak İstiyor musunuz ?"), mtSoru,
                    {MsgButton::Yes, MsgButton::No}, 0, static_cast<int>(MsgButton::Yes));
    if (answer == MsgButton::Yes) {
        // The session ends on the server first, so the token is of no use to anyone afterwards.
        // Then the process ends at once: no window is closed, nothing is saved, running jobs
        // are not waited for.
        EndServerSession(bagc);
        EndProcess(0);
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    bool canClose = false;
    // Because FormCloseQuery never sets canClose, every close event is ignored; the window only
    // goes away with the ended process. G1Click also goes through this path.
    FormCloseQuery(canClose);
    if (canClose) {
        event->accept();
    } else {
        event->ignore();
    }
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first show moves the focus, so a later show, such as a restore from the task bar,
    // leaves it where the user put it.
    if (firstShow_) {
        firstShow_ = false;
        araedit->setFocus();
    }
}

void TForm1::M1Click() {
    // Ac returns a dialog owned by this function; it runs modally and is destroyed when the
    // function returns.
    std::unique_ptr<Tmailform> window = Tmailform::Ac(this, sbilgi, bagc);
    window->exec();
}

void TForm1::N4Click() {
    // An error while opening or running the dialog is shown through the application's error
    // display, and the window stays usable.
    try {
        std::unique_ptr<Tkullanicikayit> window = Tkullanicikayit::Ac(this, sbilgi, bagc);
        window->exec();
    } catch (...) {
        ShowApplicationError(std::current_exception());
    }
}

void TForm1::G1Click() {
    close();
}

void TForm1::httpwwwquvoracom1Click() {
    // The address is read again from the current configuration. The search text is then selected,
    // so the next typing replaces it.
    ShellAc(QString::fromStdString(CurrentConfig().webAddress));
    araedit->selectAll();
    araedit->setFocus();
}
