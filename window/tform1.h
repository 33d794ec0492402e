#pragma once

// The main window. It owns the login record sbilgi and the main server connection bagc for the
// whole run. FormCreate is its creation step: titles, identity, connection, web-site menu item,
// then the login and the start-up job. The frame holds the header, the search bar, the nine
// pages, the legend, the bottom strip and the menus; the subject modules fill the pages and
// connect the menu items they are given through AnaPencere.

#include "client/anapencere.h"
#include "remote/connection.h"
#include "remote/records.h"

#include <QMainWindow>
#include <QPointer>

#include <exception>
#include <memory>
#include <vector>

class DuyuruModulu;
class KayanSerit;
class HesapGecmisiModulu;
class CariEkstreSayfasi;
class MesgulGosterge;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QWidget;
class SanalPosSayfasi;
class SayfaKontrolu;
class SatisMasasiModulu;
class SiparisModulu;
class TForm1;

// The record of the start-up job: it holds the window, and the errors of the steps, shown
// after the job's completion.
struct TForm1AcilisIsi {
    QPointer<TForm1> form;
    QPointer<DuyuruModulu> duyurular;
    std::vector<std::exception_ptr> hatalar;
};

class TForm1 : public QMainWindow, public AnaPencere {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The creation step, run once before the window is first shown: Hazirla, then the login
    // (the process ends inside it unless the login succeeds), then the start-up job.
    void FormCreate();
    // The creation step's first part: titles, login record identity, connection, web item.
    void Hazirla();

    // What the pages need from the main window.
    QMainWindow* Pencere() override { return this; }
    DSConnection& Baglanti() override { return bagc; }
    TSonucBilgisi& Bilgi() override { return sbilgi; }
    QTabWidget* Sayfalar() override;
    PencereKontrolleri Kontroller() override;
    DuyuruKontrolleri DuyuruAlanlari() override;

    // Program-wide names set at start-up.
    static QString ApplicationTitle();  // "Zubra Group B2B"
    static QString MainWindowCaption(); // "Zubra Group B2B Programı"

    // Shows the login dialog and applies its outcome; false when the login did not succeed
    // (the process has been asked to end).
    bool GirisYap();
    // The customer-type rules, applied once after the login: the frame's own controls here,
    // the pages' through their modules.
    void MusteriTipiKurallari(int musteriTipi);
    // Starts the start-up job (after the login).
    void AcilisIsiniBaslat();

    // The start-up job's steps, run one after another on one worker with the job's record.
    // Each step touches the window only through RunOnUiThread, and only while it exists. An
    // error of one step is kept and shown after the completion; the later steps still run.
    using AcilisIsi = std::shared_ptr<TForm1AcilisIsi>;
    static void AnaBilgiAl(const AcilisIsi& is);
    static void KayanYaziAl(const AcilisIsi& is);
    static void BannerREsimAl(const AcilisIsi& is);
    static void BannerREsimAlUst(const AcilisIsi& is);
    static void BannerREsimAlAlt(const AcilisIsi& is);
    static void AcilisReklamAdetAl(const AcilisIsi& is);
    static void BalonYaz(const AcilisIsi& is);
    // The start-up job's completion (user-interface thread).
    void AcilisReklamGoster();

    // The header labels from the login record (user-interface thread).
    void BasligiDoldur();

    void FormCloseQuery(bool& CanClose);
    void M1Click(); // "Mail Gönder"
    void N4Click(); // "Şifre Değiştirme İsteği"
    void G1Click();
    void httpwwwquvoracom1Click();

    // The login record and the main connection (public: pages, dialogs and tests use them).
    TSonucBilgisi sbilgi;
    DSConnection bagc;

    // Header.
    QWidget* Panel1 = nullptr;
    QLabel* Image1 = nullptr;
    QWidget* GridPanel1 = nullptr;
    QLabel* kullanicilbl = nullptr;
    QLabel* cariadilbl = nullptr;
    QLabel* saticilbl = nullptr;
    QLabel* RxGIFAnimator1 = nullptr; // header banner
    QToolButton* Button3 = nullptr;
    QLabel* RxGIFAnimator2 = nullptr; // top banner strip
    // Search bar.
    QWidget* Panel2 = nullptr;
    QLabel* Image2 = nullptr;
    QLineEdit* araedit = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QPushButton* musteritus = nullptr;
    MesgulGosterge* gifstokara = nullptr;
    MesgulGosterge* gifyeniler = nullptr;
    MesgulGosterge* gifkampanyali = nullptr;
    MesgulGosterge* gifduyuru = nullptr;
    MesgulGosterge* gifoncekiler = nullptr;
    MesgulGosterge* gifsepet = nullptr;
    MesgulGosterge* gifekstre = nullptr;
    // Pages.
    SayfaKontrolu* sPageControl1 = nullptr;
    QWidget* sstoklistesi = nullptr;
    QWidget* ssepet = nullptr;
    QWidget* sonceki = nullptr;
    QWidget* sccariekstre = nullptr;
    QWidget* syeniler = nullptr;
    QWidget* skampanyali = nullptr;
    QWidget* sTabSheetduyuru = nullptr;
    QWidget* sTabbakiyeler = nullptr;
    QWidget* ss = nullptr;
    // Legend and bottom strip.
    QWidget* Panel3 = nullptr;
    QWidget* Panel5 = nullptr;              // the bottom picture strip above the notice line
    QWidget* Panel4 = nullptr;              // holds the bottom picture strip
    KayanSerit* RealTimeMarquee1 = nullptr; // scrolls the picture held by Image3
    QLabel* Image3 = nullptr;
    KayanSerit* kayanyazi = nullptr; // the notice line

    // Menus and their items.
    QMenu* Genelmenu = nullptr;
    QAction* M1 = nullptr;
    QAction* N4 = nullptr;
    QAction* httpwwwquvoracom1 = nullptr;
    QAction* G1 = nullptr;
    QAction* R1 = nullptr;
    QMenu* popstok = nullptr;
    QAction* S2 = nullptr;
    QAction* B1 = nullptr;
    QAction* S3 = nullptr;
    QAction* StokHareketleri1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Deitir1 = nullptr;
    QAction* SatrSil1 = nullptr;
    QAction* HepsiniSil1 = nullptr;
    QMenu* poponceki = nullptr;
    QAction* S1 = nullptr;
    QAction* SipariBakiyeleriniz1 = nullptr;
    QAction* T1 = nullptr;
    QMenu* popekstre = nullptr;
    QAction* H1 = nullptr;

    std::shared_ptr<TForm1AcilisIsi> acilisIsi;

    // The ordering pages (stock list, basket, new and campaign products).
    SiparisModulu* siparisModulu = nullptr;
    // The notices: announcements, badges, notice line, banners, opening advertisements.
    DuyuruModulu* duyuruModulu = nullptr;
    // The account-history pages and windows (previous orders, back-orders, order lines, stock
    // movements, reports).
    HesapGecmisiModulu* hesapModulu = nullptr;
    // The statement page with its document windows, and the card payment page.
    CariEkstreSayfasi* cariEkstre = nullptr;
    SanalPosSayfasi* sanalPos = nullptr;
    // "Başka Cari Seç": the customer selection of a sales representative.
    SatisMasasiModulu* satisMasasiModulu = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FillIdentity();
    void BuildHeader(QWidget* central);
    void BuildSearchBar(QWidget* central);
    void BuildPages();
    void BuildLegend();
    void BuildBottom();
    void BuildMenus();
    bool firstShow_ = true;
};
