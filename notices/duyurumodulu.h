#pragma once

// The notices of the main window: the announcements page, the tab badges, the notice line, the
// three banners and the opening advertisements. Created by the main window once its frame is
// built; it takes the frame's controls it uses through AnaPencere (kayanyazi, RxGIFAnimator1,
// RxGIFAnimator2, Image3, RealTimeMarquee1, Panel5, the pages). The start-up steps run on the start-up job's
// worker and reach the window only through the synchronous hand-off, and only while the module
// exists.

#include "notices/noticeslogic.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

class AnaPencere;
class DSConnection;
class DuyuruSayfasi;
class KayanSerit;
class QLabel;
class QWidget;

class DuyuruModulu : public QObject {
    Q_OBJECT
public:
    explicit DuyuruModulu(AnaPencere& pencere, QObject* parent = nullptr);
    ~DuyuruModulu() override;

    // Start-up steps (worker). A connection that does not open shows the open's messages and
    // the standard failure message and leaves the controls as they are; an error of a call of
    // the notice line or the badges is raised to the caller; the banners and the count drop
    // theirs.
    static void KayanYaziAl(const QPointer<DuyuruModulu>& modul);
    static void BannerREsimAl(const QPointer<DuyuruModulu>& modul);
    static void BannerREsimAlUst(const QPointer<DuyuruModulu>& modul);
    static void BannerREsimAlAlt(const QPointer<DuyuruModulu>& modul);
    static void AcilisReklamAdetAl(const QPointer<DuyuruModulu>& modul);
    static void BalonYaz(const QPointer<DuyuruModulu>& modul);
    // Loads the tab counters again in a background job, after an action that moved them.
    void SayaclariYenile();

    // The start-up job's completion (user-interface thread): shows the opening advertisements
    // once per program start when there are any, and acts on the one clicked.
    void AcilisReklamGoster();

    // What the steps write (user-interface thread), also used by tests.
    void KayanYaziYaz(const QString& metin);
    void BalonlariYaz(const BalonBasliklari& basliklar);
    void DuyuruAdediYaz(std::int64_t adet);
    // Applies a fetched banner picture to its place by the rules of BannerKarariVer.
    void BannerYaz(BannerYeri yer, std::int64_t size, const std::string& bytes);
    // The bottom strip's picture: the bitmap held by Image3.
    QPixmap RealTimeMarquee1DrawItem() const;

    DuyuruSayfasi& Duyurular() { return *duyurular_; }

    // The number of opening screens reported at start-up; 0 when none or when the count
    // could not be fetched.
    int _acilisadet = 0;

private:
    static void BannerAl(const QPointer<DuyuruModulu>& modul, BannerYeri yer);
    // A clone of the main connection, made on the user-interface thread; nullptr once the
    // module has gone.
    static std::unique_ptr<DSConnection> Klon(const QPointer<DuyuruModulu>& modul);
    void SayfaBasligi(QWidget* sayfa, const QString& baslik);

    AnaPencere& pencere_;
    DuyuruSayfasi* duyurular_ = nullptr;
    KayanSerit* kayanyazi_ = nullptr;
    KayanSerit* realTimeMarquee1_ = nullptr;
    QLabel* rxGIFAnimator1_ = nullptr;
    QLabel* rxGIFAnimator2_ = nullptr;
    QLabel* image3_ = nullptr;
    QWidget* panel5_ = nullptr;
    bool acilisGoruldu_ = false;
};
