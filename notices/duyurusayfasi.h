#pragma once

// The announcements page `sTabSheetduyuru` ("Duyurular"): a list of announcement pictures,
// fetched each time the page is shown. A double click on one acts on its target text
// (hedefegit.h).

#include <QObject>

#include <memory>
#include <string>
#include <vector>

class AnaPencere;
class QTableWidget;
class QWidget;

// One announcement as the page keeps it.
struct DuyuruSatiri {
    std::string resim; // the picture's bytes (HexCoz of FResim); empty without a picture
    QString baslik;
    QString arama;
};

class DuyuruSayfasi : public QObject {
    Q_OBJECT
public:
    // The grid's columns: the picture (shown), the title and the target text (hidden).
    enum Sutun { kDuyuru = 0, kBaslik = 1, kArama = 2 };
    static constexpr int kResimGenisligi = 605;
    static constexpr int kSatirYuksekligi = 405;

    DuyuruSayfasi(AnaPencere& pencere, QObject* parent = nullptr);
    ~DuyuruSayfasi() override;

    // The page's show handler: loads the list in the background.
    void sTabSheetduyuruShow();
    // Replaces the rows of the grid with the given announcements, in order.
    void SatirlariYaz(const std::vector<DuyuruSatiri>& satirlar);
    // The double click on an announcement: acts on the focused row's target text.
    void cxGridduyuruBandedDuyuruDblClick();

    QTableWidget* cxGridduyuru = nullptr;

    // Whether a load is running (the busy indicator shows).
    bool Yukleniyor() const { return yukleniyor_ > 0; }

signals:
    // A load has ended (after its completion step).
    void Yuklendi();

private:
    AnaPencere& pencere_;
    QWidget* sayfa_ = nullptr;
    QWidget* gifduyuru_ = nullptr;
    int yukleniyor_ = 0;
};

// The announcements of an answer of AcilisEkranlarVer2, pictures decoded with HexCoz. A
// picture that is no hexadecimal text leaves its row without a picture.
class TAcilisEkranlariki;
std::vector<DuyuruSatiri> DuyuruSatirlari(const TAcilisEkranlariki& liste);
