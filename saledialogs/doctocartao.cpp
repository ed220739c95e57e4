#include "doctocartao.h"

#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/upega.h"

void digitadoctocartao(QString &documento)
{
    for (;;) {
        QString digitado;
        digitavalor(QStringLiteral("Digite o Nº do Docto da transação do cartão"),
                    QStringLiteral("TEXTO"), true, digitado, {}, 0, 20);
        digitado = digitado.trimmed();
        if (digitado != QLatin1String("CANCELA") && !digitado.isEmpty() && sonumerico(digitado)) {
            documento = digitado;
            return;
        }
        // The number goes on the receipt the customer signs: it is skipped only on purpose.
        if (confirma(QStringLiteral("O Nº do Docto da transação não foi digitado, deseja "
                                    "continuar sem ele?"),
                     310))
            return;
    }
}
