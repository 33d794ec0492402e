/*
 * Asks the user first, then calls TekrarSiparis through CallServer inside HataGostererekCagir.
 * Each answer row whose SONUC is 1 counts as a line put into the basket, and every other row is
 * listed by barcode, name and quantity. One message built by TekrarSiparisMetni reports both. The
 * result depends only on that count, so a partly added order still returns true.
 */
#include "account/tekrarsiparis.h"

#include "account/historycall.h"
#include "account/historylogic.h"
#include "client/baglantiac.h"
#include "client/messages.h"
#include "remote/datapacket.h"
#include "remote/packetcolumn.h"
#include "remote/records.h"
#include "remote/servermethods.h"

bool TekrarSiparisVer(DSConnection& bagc, const TSonucBilgisi& bilgi, std::int32_t idno) {
    // Any button but Yes returns false before anything is sent.
    if (MesajGoster(QStringLiteral("%1 numaralı siparişin satırları bugünkü fiyatlarla sepete eklensin mi?")
                        .arg(idno),
                    mtSoru, {MsgButton::Yes, MsgButton::No}, 0,
                    static_cast<int>(MsgButton::No)) != MsgButton::Yes) {
        return false;
    }
    const std::int32_t carino = bilgi.CARINO();
    int eklenen = 0;
    QStringList eklenemeyenler;
    bool okundu = false;
    // An answer without one of the columns read here is an error that names the column, shown
    // like a failed call.
    HataGostererekCagir([&] {
        std::shared_ptr<DataPacket> cevap;
        CallServer(bagc, 1, bilgi, [&](TServerMethods1Client& client, const TSonucBilgisi& kopya) {
            cevap = client.TekrarSiparis(kopya, carino, idno);
        });
        // No packet means okundu stays false, so the function returns false without a summary
        // message.
        if (!cevap) {
            return;
        }
        const size_t sonuc = ColumnAt(*cevap, "SONUC"), kod = ColumnAt(*cevap, "BARKOD"),
                     adi = ColumnAt(*cevap, "STOKADI"), miktar = ColumnAt(*cevap, "MIKTAR");
        for (size_t r = 0; r < cevap->RowCount(); ++r) {
            // Rows with SONUC 1 are counted. Every other value is listed as "barcode - name
            // (quantity)", with the quantity written by SadeSayi.
            if (cevap->AsInt(r, sonuc) == 1) {
                ++eklenen;
            } else {
                eklenemeyenler << QStringLiteral("%1 - %2 (%3)")
                                      .arg(QString::fromStdString(cevap->AsString(r, kod)),
                                           QString::fromStdString(cevap->AsString(r, adi)),
                                           SadeSayi(cevap->AsDouble(r, miktar), DefaultSeparators()));
            }
        }
        // Set only after every row has been read, so an error on a missing column leaves it false.
        okundu = true;
    });
    if (!okundu) {
        return false;
    }
    // The message is information when every line went in, and a warning when any line could not.
    MesajGoster(TekrarSiparisMetni(eklenen, eklenemeyenler), eklenemeyenler.isEmpty() ? mtBilgi : mtUyari,
                {MsgButton::OK});
    return eklenen > 0;
}
