// The second anchor of the start-up figure: the minimal window with one line
// of text in a layout, so that the text is measured (and the system's font
// configuration read) before the first paint, as in any window that shows
// text. Built like swp-wizard.

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Wireless Setup Wizard")));
    window.resize(600, 450);
    window.show();
    return QApplication::exec();
}
