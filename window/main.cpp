// zubra-b2b: the dealers' and sales representatives' ordering client.

#include "client/clientapplication.h"
#include "window/clientstart.h"
#include "window/tform1.h"

int main(int argc, char* argv[]) {
    ClientApplication app(argc, argv);
    QStringList arguments = QApplication::arguments();
    if (!arguments.isEmpty()) {
        arguments.removeFirst();
    }
    auto form = StartClient(app, arguments);
    return QApplication::exec();
}
