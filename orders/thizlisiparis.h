#pragma once

#include "orders/hizlisiparislogic.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <vector>

class AnaPencere;
class DataPacket;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// "Hızlı Sipariş": the dealer pastes lines of part code and quantity (as spreadsheets copy them)
// or opens a .csv, .xls or .xlsx file; "Kontrol Et" has the server match every code exactly and
// shows per line the part with the dealer's price and stock status, "Bulunamadı", or the parts
// to pick from; "Sepete Ekle" puts every found line into the basket in one server call, which
// stores all of them or none. Closes with OK once lines went into the basket, so the opener
// reloads it.
class Thizlisiparis : public QDialog {
    Q_OBJECT
public:
    Thizlisiparis(AnaPencere& pencere, QWidget* parent = nullptr);
    ~Thizlisiparis() override;

    // "Kontrol Et": reads the pasted text and matches its codes on the server.
    void KontrolEtClick();
    // "Dosya Aç": a .csv, .xls or .xlsx file in place of the pasted text, then checks it.
    void DosyaAcClick();
    // Reads a file's rows as the list (tests call it without the file dialog); false with the
    // error shown when the file cannot be read.
    bool DosyaOku(const QString& path);
    // "Sepete Ekle": the found lines into the basket in one call.
    void SepeteEkleClick();

    // The lines as last checked and their states.
    const QList<HizliSatir>& Satirlar() const { return satirlar_; }
    SatirDurumu Durum(int satir) const;
    // Picks one of the parts a line's code matches (as the line's drop-down does).
    void Sec(int satir, std::int32_t stokno);
    // How many lines the last "Sepete Ekle" put into the basket.
    int Eklenen() const { return eklenen_; }

    QPlainTextEdit* yapistirilan;
    QPushButton* DosyaAc;
    QPushButton* KontrolEt;
    QTableWidget* satirlarTablosu;
    QLabel* ozet;
    QPushButton* SepeteEkle;
    QPushButton* Vazgec;

private:
    // The server's matches of one line: stock numbers and the row of the answer for each.
    struct Eslesme {
        std::vector<std::int32_t> stoklar;
        std::vector<size_t> cevapSatirlari;
        std::int32_t secilen = 0;
    };
    void Kontrol(const QList<QStringList>& hucreler);
    void TabloyuDoldur();
    void SatiriYaz(int row);
    void OzetYaz();

    AnaPencere& pencere_;
    QList<HizliSatir> satirlar_;
    std::vector<Eslesme> eslesmeler_;
    std::shared_ptr<DataPacket> cevap_;
    int eklenen_ = 0;
};
