#include "account/tekrarsiparis.h"

#include "account/historycall.h"
#include "account/historylogic.h"
#include "client/baglantiac.h"
#include "client/messages.h"
#include "remote/datapacket.h"
#include "remote/records.h"
#include "remote/servermethods.h"

bool TekrarSiparisVer(DSConnection& bagc, const TSonucBilgisi& bilgi, std::int32_t idno) {
    if (MesajGoster(QStringLiteral("%1 numaralı siparişin satırları bugünkü fiyatlarla sepete eklensin mi?")
                        .arg(idno),
                    mtSoru, {MsgButton::Yes, MsgButton::No}, 0,
                    static_cast<int>(MsgButton::No)) != MsgButton::Yes) {
        return false;
    }
    std::shared_ptr<DataPacket> cevap;
    const std::int32_t carino = bilgi.CARINO();
    HataGostererekCagir([&] {
        CallServer(bagc, 1, bilgi, [&](TServerMethods1Client& client, const TSonucBilgisi& kopya) {
            cevap = client.TekrarSiparis(kopya, carino, idno);
        });
    });
    if (!cevap) {
        return false;
    }
    const int sonuc = cevap->ColumnIndex("SONUC"), kod = cevap->ColumnIndex("BARKOD"),
              adi = cevap->ColumnIndex("STOKADI"), miktar = cevap->ColumnIndex("MIKTAR");
    int eklenen = 0;
    QStringList eklenemeyenler;
    for (size_t r = 0; sonuc >= 0 && r < cevap->RowCount(); ++r) {
        if (cevap->AsInt(r, static_cast<size_t>(sonuc)) == 1) {
            ++eklenen;
        } else {
            eklenemeyenler << QStringLiteral("%1 - %2 (%3)")
                                  .arg(QString::fromStdString(cevap->AsString(r, static_cast<size_t>(kod))),
                                       QString::fromStdString(cevap->AsString(r, static_cast<size_t>(adi))),
                                       SadeSayi(cevap->AsDouble(r, static_cast<size_t>(miktar)),
                                                DefaultSeparators()));
        }
    }
    MesajGoster(TekrarSiparisMetni(eklenen, eklenemeyenler), eklenemeyenler.isEmpty() ? mtBilgi : mtUyari,
                {MsgButton::OK});
    return eklenen > 0;
}
