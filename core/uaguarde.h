#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QProgressBar;

// The wait windows. They are not modal: the caller creates one, shows it, does its work,
// changes the texts and the bar as it goes and frees it. The setters repaint at once (the
// work runs on this thread, so the window would otherwise wait for the end of it) and tell
// the answerer of messages what the window says, which is how tests see them.
class AguardeBase : public QWidget
{
public:
    QLabel *Label2 = nullptr;
    QProgressBar *barra = nullptr;
    QLabel *foto = nullptr;

    void setTexto(const QString &texto);
    void setTexto2(const QString &texto);
    void setProgresso(int posicao, int maximo = 100);

protected:
    using QWidget::QWidget;
    // Tells the answerer of messages what the window says, and repaints it.
    void informa();
    QLabel *principal = nullptr; // the main text label of the window
};

class Taguarde : public AguardeBase
{
    Q_OBJECT

public:
    explicit Taguarde(QWidget *parent = nullptr);
    ~Taguarde() override;

    QLabel *label1; // the main text ("Aguarde Processamento")

protected:
    void showEvent(QShowEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
};

// The wait window of the repair run: a wide strip with a big text and a gauge that shows its
// percentage.
class Taguarde1 : public AguardeBase
{
    Q_OBJECT

public:
    explicit Taguarde1(QWidget *parent = nullptr);
    ~Taguarde1() override;

    QLabel *Label1;

protected:
    void showEvent(QShowEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
};

// The wait windows while they show, else null (each clears its own on closing).
extern QPointer<Taguarde> aguarde;
extern QPointer<Taguarde1> aguarde1;

// A shared wait window for the length of a block; the window goes away with the block, or
// before when somebody else closes it.
class JanelaAguarde
{
public:
    explicit JanelaAguarde(const QString &texto);
    ~JanelaAguarde();
    JanelaAguarde(const JanelaAguarde &) = delete;
    JanelaAguarde &operator=(const JanelaAguarde &) = delete;
    // Out of the way of a question, and back.
    void esconde();
    void mostra();

private:
    QPointer<Taguarde> m_janela;
};

// While a box waits for the operator, the wait windows on screen (always on top, as they must
// be while the till works) would hide it: they step aside for the life of this object and come
// back after, those that still exist.
class AguardesForaDoCaminho
{
public:
    AguardesForaDoCaminho();
    ~AguardesForaDoCaminho();
    AguardesForaDoCaminho(const AguardesForaDoCaminho &) = delete;
    AguardesForaDoCaminho &operator=(const AguardesForaDoCaminho &) = delete;

private:
    std::vector<QPointer<QWidget>> m_escondidas;
};

// Runs the action (may be empty) while a small wait box shows the title, the text and, for a
// progress value from 0 to 100, a progress bar. The box goes away whatever the action does;
// an exception of the action goes on to the caller.
void executacomaguarde(const QString &titulo,
                       const QString &texto,
                       int progresso,
                       const std::function<void()> &acao);
// Kept for its callers: shows nothing.
void mostraaguarde(const QString &titulo, const QString &texto, int progresso);
