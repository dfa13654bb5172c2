#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <exception>
#include <functional>

namespace wifv::test {

// Drives the modal dialog or message box that the code under test is about
// to run: once a modal widget is active, `drive` gets it to check it and,
// normally, to close it. Whatever happens inside `drive` (a failed check
// returns early, an exception escapes), the modal widget is closed when it
// returns, and so is every modal widget that comes up after a failed check,
// so the modal call ends at once instead of waiting for a click that never
// comes. Checks inside `drive` record their failure as usual; after the
// modal call the test asserts passed(), which is false when the modal widget
// never appeared or a check failed while driving it.
//
//     ModalDriver box([&](QWidget *modal) { QCOMPARE(...); ... });
//     codeThatRunsTheDialog();
//     QVERIFY(box.passed());
class ModalDriver {
public:
    using Drive = std::function<void(QWidget *modal)>;

    explicit ModalDriver(Drive drive) : m_drive(std::move(drive))
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_poll.start(0);
    }
    ModalDriver(const ModalDriver &) = delete;
    ModalDriver &operator=(const ModalDriver &) = delete;

    bool passed() const { return m_ran && m_passed; }

private:
    // Closes the modal widget on every way out of the driving code.
    class Closer {
    public:
        explicit Closer(QWidget *modal) : m_modal(modal) {}
        ~Closer()
        {
            if (!m_modal || !m_modal->isVisible())
                return;
            if (auto *dialog = qobject_cast<QDialog *>(m_modal.data()))
                dialog->reject();
            else
                m_modal->close();
        }
        Closer(const Closer &) = delete;
        Closer &operator=(const Closer &) = delete;

    private:
        QPointer<QWidget> m_modal;
    };

    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        const Closer closer(modal);
        // After a failed check every further modal widget is closed unseen,
        // so that no modal call is left waiting.
        if (m_ran)
            return;
        m_ran = true;
        try {
            m_drive(modal);
        } catch (const std::exception &e) {
            QTest::qFail(e.what(), __FILE__, __LINE__);
        } catch (...) {
            QTest::qFail("an exception escaped while driving the modal widget", __FILE__, __LINE__);
        }
        m_passed = !QTest::currentTestFailed();
        if (m_passed)
            m_poll.stop();
    }

    Drive m_drive;
    QTimer m_poll;
    bool m_ran = false;
    bool m_passed = false;
};

} // namespace wifv::test
