#include "WindowTest.h"

#include "Fixture.h"
#include "TestSetUp.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>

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
    m_answerer->then(ModalAnswerer::chooseFile(path));
    m_answerer->then(ModalAnswerer::pressOk());
    backToWindow(m_form.get());
    QTest::keyClick(m_form.get(), Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_L);
    backToWindow(m_form.get());
}

void WindowTest::clickSave()
{
    backToWindow(m_form.get());
    QTest::mouseClick(m_form->findChild<QPushButton*>(QStringLiteral("cmdSave")), Qt::LeftButton);
}
