/*
 * Every method of the ordering module has an empty body: construction only stores the main window,
 * and the four calls do nothing.
 */
#include "orders/siparismodulu.h"

#include "app/anapencere.h"

SiparisModulu::SiparisModulu(AnaPencere& pencere, QObject* parent) : QObject(parent), pencere_(pencere) {}

SiparisModulu::~SiparisModulu() = default;

void SiparisModulu::MusteriTipiKurallari(int /*musteriTipi*/) {}

void SiparisModulu::SepetAl() {}

void SiparisModulu::Ara(const QString& /*text*/) {}

void SiparisModulu::StokListesiniBosalt() {}
