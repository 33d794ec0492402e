#pragma once

#include <QObject>

class AnaPencere;

// The ordering pages of the main window: stock search and list, line entry, new and campaign
// products, the basket and the order confirmation. Created by the main window once its frame
// is built; it wires itself to the window's named controls.
class SiparisModulu : public QObject {
    Q_OBJECT
public:
    explicit SiparisModulu(AnaPencere& pencere, QObject* parent = nullptr);
    ~SiparisModulu() override;

    // The customer-type rules of the ordering pages (columns, campaign page), applied once
    // after the login.
    void MusteriTipiKurallari(int musteriTipi);
    // Reloads the basket of the current customer.
    void SepetAl();
    // Puts the text into the search box and searches, as the "Ara" button does.
    void Ara(const QString& text);
    // Empties the stock list and sets its caption "0=Stok Listesi" (after a customer change).
    void StokListesiniBosalt();

private:
    AnaPencere& pencere_;
};
