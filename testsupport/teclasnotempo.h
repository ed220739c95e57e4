#pragma once

// Keys as the X server hands them to the program, each with the server's time: the program
// tells a scanner's burst from the operator's typing by it (core/entrada.h), which the keys a
// test sends with QTest, timeless, never are.
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

// The key goes down at `tempo` (milliseconds of the server's clock) and comes up at once, on
// the widget: a digit or letter with its text, Enter with its own.
inline void teclanotempo(QWidget *w, Qt::Key k, quint32 tempo)
{
    const char letra = QTest::keyToAscii(k);
    const QString texto = letra ? QString(QLatin1Char(letra)) : QString();
    for (const QEvent::Type tipo : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(tipo, k, Qt::NoModifier, texto);
        e.setTimestamp(tempo);
        QSpontaneKeyEvent::setSpontaneous(&e);
        qApp->notify(w, &e);
    }
}

// A code as a scanner sends it from `tempo` on: its digits `passo` ms apart, Enter right after.
inline void leituranotempo(QWidget *w, const QString &codigo, quint32 tempo, quint32 passo = 8)
{
    for (const QChar c : codigo) {
        teclanotempo(w, Qt::Key(c.unicode()), tempo);
        tempo += passo;
    }
    teclanotempo(w, Qt::Key_Return, tempo);
}
