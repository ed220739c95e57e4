#include "consultacnpj.h"

#include "core/esperapar.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/ugeral.h"
#include "core/widgets/evnumedit.h"
#include "udmintegracao.h"
#include "unitintegra.h"

#include <QApplication>
#include <QLineEdit>
#include <QRandomGenerator>

void consultacnpj(const QString &cnpj,
                  QLineEdit *nome,
                  QLineEdit *fantasia,
                  QLineEdit *endereco,
                  QLineEdit *cidade,
                  QLineEdit *codcidade,
                  QLineEdit *bairro,
                  QLineEdit *cep,
                  QLineEdit *uf,
                  QLineEdit *complemento,
                  QLineEdit *numero,
                  QLineEdit *fone)
{
    try {
        criadmintegracao();
        nlohmann::ordered_json corpo;
        corpo["cnpj"] = sonumeros(cnpj).toStdString();
        const QString enderecos[] = {dmintegracao->urlcnpj1, dmintegracao->urlcnpj2,
                                     dmintegracao->urlcnpj3};
        const QString url = enderecos[QRandomGenerator::global()->bounded(3)];
        // The reply's row is what counts. Offline nothing was asked, and the rows of an
        // earlier lookup are still there: they must not fill this one.
        // The service is asked beside the screen, which keeps painting and counting the seconds.
        EsperaPar espera;
        espera.texto = QStringLiteral("Consultando o CNPJ");
        espera.limitems = 40000; // the connection's check and the call's 30 s
        espera.janela = nome ? nome->window() : QApplication::activeWindow();
        // nothing rests on a lookup: the operator leaves it at once, as the form's own Esc would,
        // and the edits stay as they were
        espera.desiste = [] { return true; };
        const QString resultado = chamarotaesperando(
            espera, url, std::move(corpo), QStringLiteral("cnpj"), {}, QStringLiteral("post"), {});
        if (resultado == QStringLiteral("Consulta interrompida pelo operador")) return;
        // The operator asked and waits: a lookup that brings nothing says why.
        if (resultado == QStringLiteral("Você está sem internet nesse momento")) {
            aviso(resultado);
            return;
        }
        const Tdmintegracao &dm = *dmintegracao;
        const QString falhou = "Erro ao consultar o CNPJ " + cnpj + "\r\n";
        if (!dm.RESTResponse1.ok() || dm.RESTResponse1.status < 200 ||
            dm.RESTResponse1.status >= 300) {
            erro(falhou + resultado);
            return;
        }
        Dataset &linha = *dm.datas1;
        if (!linha.active() || linha.isEmpty()) {
            erro(falhou + resultado);
            return;
        }
        const auto campo = [&](const char *nomecampo) {
            const QString n = QLatin1String(nomecampo);
            return linha.hasField(n) ? linha.fieldByName(n).asString() : QString();
        };
        if (campo("nome").isEmpty() || campo("uf").isEmpty()) {
            aviso("CNPJ " + cnpj + " não encontrado na consulta");
            return;
        }
        const struct
        {
            const char *campo;
            QLineEdit *edit;
            int largura; // 0: as received
        } mapa[] = {{"nome", nome, 60},
                    {"fantasia", fantasia, 60},
                    {"endereco", endereco, 60},
                    {"municipio", cidade, 40},
                    {"bairro", bairro, 40},
                    {"cep", cep, 0},
                    {"uf", uf, 0},
                    {"complemento", complemento, 0},
                    {"numero", numero, 7},
                    {"telefone", fone, 20}};
        for (const auto &m : mapa) {
            const QString valor = campo(m.campo);
            if (m.edit) m.edit->setText(m.largura > 0 ? esquerda(valor, m.largura) : valor);
        }
        if (!geral || !cidade || !uf || !codcidade) return;
        Dataset &cidades = geral->clientcidades;
        cidades.close();
        cidades.open("select codcidade from cidades where cidade=" + quoted(cidade->text()) +
                     " and uf=" + quoted(uf->text()));
        if (!cidades.isEmpty()) {
            const Campo codigo = cidades.fieldByName(QStringLiteral("codcidade"));
            if (auto *numerico = qobject_cast<TEvNumEdit *>(codcidade))
                numerico->setValue(Money(codigo.asInteger()));
            else
                codcidade->setText(codigo.asString());
        }
        cidades.close();
    } catch (const std::exception &) {
        // What was set stays
    }
}
