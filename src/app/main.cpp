// The player's entry point. The application object and its start-up order come
// with the foundation; for now this shows a plain window so the build has a program.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Velkari"));
    window.setWindowTitle(QStringLiteral("Velkari"));
    window.resize(432, 116);
    window.show();
    return app.exec();
}
