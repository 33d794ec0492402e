/*
 * Turns the arguments into the client's settings and logs each parse note as a warning. It then
 * installs the settings, the system number separators, Qt's Turkish texts and the visual style,
 * and creates, initialises and shows the main window.
 */
#include "window/clientstart.h"

#include "client/config.h"
#include "client/numberlocale.h"
#include "client/qtturkce.h"
#include "window/style.h"
#include "window/tform1.h"

#include <QApplication>
#include <QtDebug>

std::unique_ptr<TForm1> StartClient(QApplication& app, const QStringList& arguments) {
    std::vector<std::string> args;
    for (const QString& argument : arguments) {
        args.push_back(argument.toStdString());
    }
    const ClientConfig config = ParseClientConfig(args);
    for (const std::string& note : config.notes) {
        qWarning().noquote() << QString::fromStdString(note);
    }
    SetCurrentConfig(config);
    ApplySystemNumberSeparators();
    QtTurkceYukle(app);

    // The result is not checked: a failed style has already been reported, and the start goes on
    // with the default look.
    ApplyVisualStyle(app);

    auto form = std::make_unique<TForm1>();
    form->FormCreate();
    form->show();
    return form;
}
