/*
 * Drives the display over a serial port that exists only between ativar and desativar. Commands
 * are built as raw bytes and go through envia, which refuses a closed port and waits until the
 * bytes have left. Failures surface as ErroDispositivo.
 */
#include "displayteclado.h"

#include "platform/portaserial/portaserial.h"
#include "platform/printer/saidaimpressora.h"

#include <QSerialPort>

DisplayTeclado::DisplayTeclado(QString porta, int intervalo)
    : porta(std::move(porta))
    , intervalo(intervalo)
{}

// Defined here because destroying the unique_ptr needs the complete QSerialPort, which the header
// only forward-declares.
DisplayTeclado::~DisplayTeclado() = default;

bool DisplayTeclado::ativo() const
{
    return m_porta && m_porta->isOpen();
}

void DisplayTeclado::ativar()
{
    if (ativo()) return;
    const DestinoImpressora destino = destinoimpressora(porta);
    if (destino.alvo.isEmpty()) throw ErroDispositivo("Porta do display não informada");
    const auto p = lemodoserial(destino.parametros);
    if (!p) throw ErroDispositivo("Parâmetros inválidos para a porta do display: " + porta);
    m_porta = abreserial(destino.alvo, *p);
    envia(QByteArray("\x1b\x40", 2));
}

void DisplayTeclado::desativar()
{
    m_porta.reset();
}

void DisplayTeclado::limparDisplay()
{
    envia(QByteArray("\x0c", 1));
}

void DisplayTeclado::escrever(int linha, const QString &texto)
{
    // Lines count from 1, and the number goes into the command unchanged.
    if (linha < 1 || linha > linhas) throw ErroDispositivo("Linha do display inválida");
    QString t = texto.left(colunas);
    const int falta = colunas - int(t.size());
    switch (alinhamento) {
    case Alinhamento::Esquerda:
        t += QString(falta, ' ');
        break;
    case Alinhamento::Direita:
        t = QString(falta, ' ') + t;
        break;
    case Alinhamento::Centro:
        // An odd blank goes to the right: 5 characters in 40 columns get 17 blanks before and 18
        // after.
        t = QString(falta / 2, ' ') + t + QString(falta - falta / 2, ' ');
        break;
    }
    QByteArray bytes("\x1f\x24", 2);
    bytes += char(1);
    bytes += char(linha);
    bytes += textoimpressora(t);
    envia(bytes);
}

void DisplayTeclado::envia(const QByteArray &bytes)
{
    if (!ativo()) throw ErroDispositivo("Display não ativado");
    if (m_porta->write(bytes) != bytes.size())
        throw ErroDispositivo(m_porta->errorString(), int(m_porta->error()));
    // write only queues the bytes. The intervalo limit restarts with each wait, so it bounds a
    // stall, not the whole command.
    while (m_porta->bytesToWrite() > 0)
        if (!m_porta->waitForBytesWritten(intervalo))
            throw ErroDispositivo("O display não respondeu: " + m_porta->errorString(),
                                  int(m_porta->error()));
}
