#pragma once

#include <QString>
#include <cstdint>
#include <memory>

class QSerialPort;

// The two-line display of a programmable POS keyboard (and of the customer poles that speak
// the same commands): 2 lines of 40 columns on a serial port, driven with the ESC/POS
// customer-display commands: ESC @ to reset, CLR (0C) to clear, US $ column row to place the
// cursor, then the text in the till's code page.
class DisplayTeclado
{
public:
    // Alignment of the text written next; reset to the left before each pair of lines.
    enum class Alinhamento : std::uint8_t { Esquerda, Centro, Direita };

    DisplayTeclado(QString porta = {}, int intervalo = 200);
    ~DisplayTeclado();
    DisplayTeclado(const DisplayTeclado &) = delete;
    DisplayTeclado &operator=(const DisplayTeclado &) = delete;

    // The keyboard's model number as the settings give it (1 to 7). Every model's display
    // speaks the same commands here; the number is kept for the settings forms.
    int modelo = 0;
    // The device (path, or path and serial settings after a comma: "/dev/ttyUSB0,9600,n,8,1").
    QString porta;
    // Milliseconds the display gets to take each command before the driver gives up.
    int intervalo = 200;
    Alinhamento alinhamento = Alinhamento::Esquerda;
    int colunas = 40;
    int linhas = 2;

    bool ativo() const;
    // Opens the port and resets the display. Raises ErroDispositivo.
    void ativar();
    void desativar();
    // Raise ErroDispositivo; writing on an inactive display raises as well.
    void limparDisplay();
    // Writes a line (1 or 2), padded or cut to the display's width by the alignment.
    void escrever(int linha, const QString &texto);

private:
    void envia(const QByteArray &bytes);
    std::unique_ptr<QSerialPort> m_porta;
};
