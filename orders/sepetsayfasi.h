#pragma once

#include "catalogue/sepetarayuzu.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>

class AnaPencere;
class ClientDataSet;
class DataGrid;
class DataPacket;
class QLabel;
class QPushButton;
class QWidget;
class TONAYSIP;
class TServerMethods1Client;

// The errors shown when the server kept what the user asked it to delete.
inline constexpr const char* kSatirSilinemedi = "Satır silinemedi !";
inline constexpr const char* kSepetSilinemedi = "Sepet silinemedi !";
// The error shown when the server did not store a tick.
inline constexpr const char* kSecimKaydedilemedi = "Seçim kaydedilemedi !";

// The basket page `ssepet`: the basket grid with the "Seç" ticks, "Hepsini Seç" and
// "Seçimleri Kaldır", the overdue-payment warning, the totals of the ticked lines, "Gönder"
// (the order confirmation) and "Excel Kaydet", and the popup menu that changes or deletes
// lines. The basket lives on the server; `sepet` holds it as last loaded.
class SepetSayfasi : public QObject, public SepetKaynagi {
    Q_OBJECT
public:
    SepetSayfasi(AnaPencere& pencere, QObject* parent = nullptr);
    ~SepetSayfasi() override;

    // Line entry, for the change of a line.
    void SetSatirGirisi(SatirDegistirici* giris) { giris_ = giris; }

    // SepetKaynagi
    ClientDataSet& Sepet() override { return *sepet; }
    // Reloads `sepet` on a clone of the main connection (user-interface thread) and writes
    // the totals. Errors of the call reach the caller.
    void SepetAl() override;

    // The basket of a customer (the server call of a reload).
    static std::shared_ptr<DataPacket> SepetVer(TServerMethods1Client& client, std::int32_t carino);

    // The page load, each time the page is shown, with the overdue check beside it.
    void ssepetShow();
    // The overdue-payment warning into lbluyarbakiye, on a job of its own.
    void CariBakiyeUyariBak();
    // The five totals of the ticked lines.
    void SepetToplamYaz();
    // Stores a line's tick on the server (a clone of the main connection). False when it could
    // not be sent: a connection that did not open has shown the standard connection failure
    // message; a call the server failed is told with kSecimKaydedilemedi.
    bool SecimYaz(std::int32_t sirano, int secim);

    // Double click / "Satır Değiştir": the tick toggled in "Seç", else the change dialog.
    void cxGridDBTableView1DblClick();
    void Deitir1Click();
    // "Hepsini Seç" / "Seçimleri Kaldır".
    void Button4Click();
    void Button5Click();
    // "Satır Sil" / "Hepsini Sil".
    void SatrSil1Click();
    void HepsiniSil1Click();
    // "Gönder": the order confirmation and the order.
    void Button1Click();
    // "Excel Kaydet".
    void Button2Click();
    // Sends the order of the ticked lines (SiparisKaydet on the main connection).
    bool SiparisGonder(int KN, int kt, int td, const QString& mesaj);
    // The width rule of the basket grid.
    void cxGrid2Resize();
    // Customer-type rules: "Kalan" for types 1 and 2, no "Durum" for type 3.
    void MusteriTipiKurallari(int musteriTipi);

    bool Yukleniyor() const { return yukleniyor_ > 0; }

    ClientDataSet* sepet;
    DataGrid* cxGrid2;
    QPushButton* Button4;
    QPushButton* Button5;
    // "Hızlı Sipariş": the quick order window (the ordering module opens it).
    QPushButton* HizliSiparis;
    QLabel* lbluyarbakiye;
    QLabel* aratoplaml;
    QLabel* indiriml;
    QLabel* nettutarl;
    QLabel* vergil;
    QLabel* geneltoplaml;
    QPushButton* Button1;
    QPushButton* Button2;

signals:
    // "Hızlı Sipariş" was pressed.
    void HizliSiparisIstendi();
    // The page load has ended (grid attached, totals written).
    void Yuklendi();
    // The basket was reloaded after an action that changed it; the tab counters are stale.
    void SepetYenilendi();
    // The overdue check has written its label.
    void UyariYazildi();
    // The order dialog is about to be shown (tests and screenshots look at it).
    void OnayAcildi(TONAYSIP* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void HepsiniIsaretle(int secim);
    // Stores the tick of the line with the SIRANO in `sepet`; false when there is no such line.
    bool Isaretle(std::int32_t sirano, int secim);
    void SayfaBasligi();
    int OdakliSatir() const;

    AnaPencere& pencere_;
    SatirDegistirici* giris_ = nullptr;
    QPointer<QWidget> ssepet_;
    QPointer<QWidget> gifsepet_;
    int yukleniyor_ = 0;
};
