// The floor for a first frame: an empty Qt window of Kelto's size, shown at once.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1360, 860);
    window.show();
    return QApplication::exec();
}
