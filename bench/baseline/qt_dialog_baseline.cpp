// The start-up benchmark's baseline: a bare Qt Widgets program that shows one dialog laid out
// like the poll tool's Object Selection (labels, seven combo boxes, eight edit fields, two
// buttons) and nothing else: no kit library, no automation channel, no WinSNMP.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Baseline Dialog"));
    auto *grid = new QGridLayout(&dialog);
    grid->addWidget(new QLabel(QStringLiteral("Agent Address:")), 0, 0);
    grid->addWidget(new QComboBox, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Community String:")), 1, 0);
    grid->addWidget(new QComboBox, 1, 1);
    for (int row = 0; row < 5; ++row) {
        auto *variable = new QComboBox;
        variable->setEditable(true);
        grid->addWidget(new QLabel(QString::number(row + 1)), row + 2, 0);
        grid->addWidget(variable, row + 2, 1);
        grid->addWidget(new QLineEdit, row + 2, 2);
    }
    grid->addWidget(new QLineEdit, 7, 1);
    grid->addWidget(new QLineEdit, 7, 2);
    grid->addWidget(new QLineEdit, 8, 2);
    grid->addWidget(new QPushButton(QStringLiteral("Start")), 8, 0);
    grid->addWidget(new QPushButton(QStringLiteral("Cancel")), 8, 1);
    dialog.show();
    return app.exec();
}
