// The anchor of the start-up and idle figures: a Qt Widgets program showing
// one empty 600 x 450 window, built like swp-wizard.

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(600, 450);
    window.show();
    return QApplication::exec();
}
