/*
 * Sets up and drives the editor's main window for the window tests, the way a user would. start()
 * writes the test's file into a new temporary folder, makes the ModalAnswerer and shows the form.
 * finish() checks that no modal box came unplanned and that every planned answer was used. The
 * menu and Save helpers first give the form the keyboard back, since the offscreen platform does
 * not. Two checks walk a window's widgets: one under a dark palette set for the moment, and one
 * that counts access keys.
 */
#include "WindowTest.h"

#include "Fixture.h"
#include "TestSetUp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QScopeGuard>

void WindowTest::start(const QByteArray& file)
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_path = m_folder->filePath(QStringLiteral("link.zst"));
    QVERIFY(writeFile(m_path, file));
    m_answerer = std::make_unique<ModalAnswerer>();
    m_form = showForm();
    QVERIFY(m_form);
}

void WindowTest::finish()
{
    QCOMPARE(m_answerer->unexpected(), 0);
    QVERIFY(m_answerer->allAnswered());
    // Released in the reverse order of start(), so the form goes first.
    m_form.reset();
    m_answerer.reset();
    m_folder.reset();
}

void WindowTest::backToWindow(QWidget* window)
{
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

void WindowTest::loadThroughMenu(const QString& path)
{
    // Both answers are planned before the key click, because the file dialog and the message after
    // it open inside that click.
    m_answerer->then(ModalAnswerer::chooseFile(path));
    m_answerer->then(ModalAnswerer::pressOk());
    backToWindow(m_form.get());
    QTest::keyClick(m_form.get(), Qt::Key_F, Qt::AltModifier);
    // The menu may not be up when the click returns, so QTRY_VERIFY polls until it is the active
    // popup; L then picks Load.
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_L);
    // Once the dialog and its message have closed, the form is given the keyboard back.
    backToWindow(m_form.get());
}

void WindowTest::clickSave()
{
    backToWindow(m_form.get());
    QTest::mouseClick(m_form->findChild<QPushButton*>(QStringLiteral("cmdSave")), Qt::LeftButton);
}

void WindowTest::checkFollowsADarkPalette(const std::function<QWidget*()>& open)
{
    const QPalette before = QApplication::palette();
    // A failing QVERIFY returns early, and the guard still puts the desktop's palette back.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    QPalette dark(QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
    dark.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
    QApplication::setPalette(dark);

    QWidget* window = open();
    QVERIFY(window);
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets << window;
    for (const QWidget* widget : widgets) {
        // Failures are named by the accessible name, or by the class name when a widget has none.
        const QString name = widget->accessibleName().isEmpty() ? QString::fromUtf8(widget->metaObject()->className())
                                                                : widget->accessibleName();
        // A palette set on the widget itself, or any style sheet, means it chose colours of its
        // own.
        QVERIFY2(!widget->testAttribute(Qt::WA_SetPalette) && widget->styleSheet().isEmpty(), qPrintable(name));
        for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Text, QPalette::WindowText})
            QVERIFY2(widget->palette().color(role) == dark.color(role), qPrintable(name));
    }
}

int WindowTest::checkAccessKeysUsedOnce(QWidget* window)
{
    QStringList texts;
    for (const QLabel* label : window->findChildren<QLabel*>())
        texts << label->text();
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
        texts << button->text();
    for (const QGroupBox* group : window->findChildren<QGroupBox*>())
        texts << group->title();
    QHash<int, QString> owner;
    for (const QString& text : texts) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (key.isEmpty())
            continue;
        // Only the first key of the mnemonic counts: "&Save" and "&Set" both give Alt+S and clash.
        const int code = key[0].toCombined();
        if (owner.contains(code)) {
            QTest::qFail(qPrintable(QStringLiteral("\"%1\" and \"%2\" share an access key").arg(owner.value(code), text)),
                         __FILE__, __LINE__);
            // qFail only records the failure, so the caller gets -1.
            return -1;
        }
        owner.insert(code, text);
    }
    return int(owner.size());
}
