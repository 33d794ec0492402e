#pragma once

// What the subject pages (catalogue, orders, account, sales desk, notices, requests) need from
// the main window. TForm1 implements it, and so does the page tests' small window. The pages
// get the window's controls they use from Kontroller(), never by looking them up by name: a
// control the frame renames cannot silently switch a page's feature off, and the tests check
// these controls and their objectNames on the real window and on the test window alike.

class DSConnection;
class KayanSerit;
class QAbstractButton;
class QAction;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QTabWidget;
class QWidget;
class TSonucBilgisi;

// The main window's controls that the pages use, each field named as its control (and the
// control's objectName).
struct PencereKontrolleri {
    // The search bar: the search box and its "Ara" and "Temizle" buttons.
    QLineEdit* araedit = nullptr;
    QAbstractButton* SpeedButton2 = nullptr; // "Ara"
    QAbstractButton* SpeedButton1 = nullptr; // "Temizle"
    // The stock list page, its busy indicator, its popup menu and that menu's "Sepete Ekle".
    QWidget* sstoklistesi = nullptr;
    QWidget* gifstokara = nullptr;
    QMenu* popstok = nullptr;
    QAction* S2 = nullptr;
    // The new-products and campaign pages with their busy indicators.
    QWidget* syeniler = nullptr;
    QWidget* gifyeniler = nullptr;
    QWidget* skampanyali = nullptr;
    QWidget* gifkampanyali = nullptr;
    // The basket page, its busy indicator, its popup menu and that menu's three items.
    QWidget* ssepet = nullptr;
    QWidget* gifsepet = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Deitir1 = nullptr;
    QAction* SatrSil1 = nullptr;
    QAction* HepsiniSil1 = nullptr;
    // The stock menu's back-order balances, and the order lines and stock movements of the
    // focused stock.
    QAction* B1 = nullptr;
    QAction* S3 = nullptr;
    QAction* StokHareketleri1 = nullptr;
    // The previous orders page, its busy indicator, its popup menu and that menu's three items.
    QWidget* sonceki = nullptr;
    QWidget* gifoncekiler = nullptr;
    QMenu* poponceki = nullptr;
    QAction* S1 = nullptr;
    QAction* SipariBakiyeleriniz1 = nullptr;
    QAction* T1 = nullptr;
    // The back-order balances page, and the general menu's reports.
    QWidget* sTabbakiyeler = nullptr;
    QAction* R1 = nullptr;
    // The statement page, its busy indicator, its popup menu and that menu's "Hareket İncele".
    QWidget* sccariekstre = nullptr;
    QWidget* gifekstre = nullptr;
    QMenu* popekstre = nullptr;
    QAction* H1 = nullptr;
    // The card payment page.
    QWidget* ss = nullptr;
};

// The main window's controls that the notices use besides the pages' ones: the announcements
// page and its busy indicator, the header banner, the strip above the pages, and the bottom
// panel with its picture strip (the picture held by Image3) above the notice line.
struct DuyuruKontrolleri {
    QWidget* sTabSheetduyuru = nullptr;
    QWidget* gifduyuru = nullptr;
    QLabel* RxGIFAnimator1 = nullptr;
    QLabel* RxGIFAnimator2 = nullptr;
    QWidget* Panel5 = nullptr;
    KayanSerit* RealTimeMarquee1 = nullptr;
    QLabel* Image3 = nullptr;
    KayanSerit* kayanyazi = nullptr;
};

class AnaPencere {
public:
    virtual ~AnaPencere() = default;
    // The main window: owner of dialogs.
    virtual QMainWindow* Pencere() = 0;
    // The main connection `bagc`; background jobs clone it.
    virtual DSConnection& Baglanti() = 0;
    // The login record `sbilgi`; server calls take copies of it.
    virtual TSonucBilgisi& Bilgi() = 0;
    // The page control `sPageControl1`.
    virtual QTabWidget* Sayfalar() = 0;
    // The controls the pages use (all of them exist once the frame is built).
    virtual PencereKontrolleri Kontroller() = 0;
    // The controls of the notices; a window without notices (the page tests' window) has none.
    virtual DuyuruKontrolleri DuyuruAlanlari() { return {}; }
};
