/*
 * Builds the list of controls a page takes from the main window, each paired with the objectName
 * it must carry, and checks that list against a live window. KontrolleriDenetle reads the pointers
 * through AnaPencere::Kontroller(), passes them through AdliKontroller, and looks each name up
 * among the window's children.
 */
#include "tests/client/support/pencerekontrolleri.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QObject>
#include <QWidget>

#include <gtest/gtest.h>

// The names are literals and the pointers are copied as they are, so a null control stays in the
// list and is reported by KontrolleriDenetle rather than dropped.
std::vector<AdliKontrol> AdliKontroller(const PencereKontrolleri& k) {
    return {{"araedit", k.araedit},
            {"SpeedButton2", k.SpeedButton2},
            {"SpeedButton1", k.SpeedButton1},
            {"sstoklistesi", k.sstoklistesi},
            {"gifstokara", k.gifstokara},
            {"popstok", k.popstok},
            {"S2", k.S2},
            {"syeniler", k.syeniler},
            {"gifyeniler", k.gifyeniler},
            {"skampanyali", k.skampanyali},
            {"gifkampanyali", k.gifkampanyali},
            {"ssepet", k.ssepet},
            {"gifsepet", k.gifsepet},
            {"PopupMenu1", k.PopupMenu1},
            {"Deitir1", k.Deitir1},
            {"SatrSil1", k.SatrSil1},
            {"HepsiniSil1", k.HepsiniSil1},
            {"B1", k.B1},
            {"S3", k.S3},
            {"StokHareketleri1", k.StokHareketleri1},
            {"sonceki", k.sonceki},
            {"gifoncekiler", k.gifoncekiler},
            {"poponceki", k.poponceki},
            {"S1", k.S1},
            {"SipariBakiyeleriniz1", k.SipariBakiyeleriniz1},
            {"T1", k.T1},
            {"sTabbakiyeler", k.sTabbakiyeler},
            {"R1", k.R1},
            {"sccariekstre", k.sccariekstre},
            {"gifekstre", k.gifekstre},
            {"popekstre", k.popekstre},
            {"H1", k.H1},
            {"ss", k.ss}};
}

void KontrolleriDenetle(AnaPencere& pencere) {
    QMainWindow* window = pencere.Pencere();
    // ASSERT_NE returns from this void function on failure, so without a window no control is
    // checked.
    ASSERT_NE(window, nullptr);
    for (const AdliKontrol& c : AdliKontroller(pencere.Kontroller())) {
        const QString name = QString::fromLatin1(c.ad);
        // A null control is reported and skipped, because the lookups below would otherwise
        // compare against nothing.
        if (c.kontrol == nullptr) {
            ADD_FAILURE() << c.ad << " is missing";
            continue;
        }
        EXPECT_EQ(c.kontrol->objectName(), name) << c.ad;
        // findChildren searches every descendant by default. A count of one catches a second
        // object with the same name, and the contains check catches a different object that merely
        // carries the name.
        const QList<QObject*> found = window->findChildren<QObject*>(name);
        EXPECT_EQ(found.size(), 1) << c.ad;
        EXPECT_TRUE(found.contains(c.kontrol)) << c.ad;
    }
}
