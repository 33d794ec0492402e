// zubra-b2b: the dealers' and sales representatives' ordering client.

#include "app/clientapplication.h"
#include "app/clientstart.h"
#include "app/tform1.h"

int main(int argc, char* argv[]) {
    ClientApplication app(argc, argv);
    QStringList arguments = QApplication::arguments();
    if (!arguments.isEmpty()) {
        arguments.removeFirst();
    }
    auto form = StartClient(app, arguments);
    return QApplication::exec();
}
