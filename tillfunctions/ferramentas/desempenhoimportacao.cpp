// Measures the import of the product table (the till function menu's paged import) from a
// loopback server standing in for the traffic API: N products (50,000 unless given) served in
// pages of 100, each row with every column the import asks for, a value of its type in each
// (texts filled to their size, up to 40 characters), into a copy of the template (forced
// writes on unless --semescritaforcada). Prints the time, each thousand rows' time, and the
// peak resident memory of the import above the process's before it (Linux: the peak started
// over through /proc/self/clear_refs). Goal: the memory flat in the number of pages.
//
//   desempenhoimportacao [N] [--semescritaforcada]
#include "core/apis.h"
#include "core/dataset.h"
#include "core/gravacao.h"
#include "core/paths.h"
#include "core/ugeral.h"
#include "schema/modelos.h"
#include "testsupport/instalacao.h"
#include "testsupport/medidas.h"
#include "testsupport/roteiro.h"
#include "testsupport/servidorhttp.h"
#include "uuntef.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// One product row as the server sends it: each column the import asks for with a value of the
// local column's type; `codigo` and `descricao` told apart per row.
struct Modelo
{
    Json linha = Json::object();
    std::string codigo, descricao;
};

Modelo modelo(const QString &lista)
{
    Dataset d(&geral->conexao);
    d.open("select " + lista + " from produtos where 1=2");
    const QStringList campos = d.fieldNames();
    const QList<TipoCampo> tipos = tiposcampos(geral->conexao, QStringLiteral("produtos"), campos);
    Modelo m;
    for (int i = 0; i < campos.size(); ++i) {
        const std::string nome = campos[i].toUpper().toStdString();
        switch (tipos.value(i)) {
        case TipoCampo::Inteiro:
        case TipoCampo::Inteiro64:
            m.linha[nome] = 7;
            break;
        case TipoCampo::Decimal:
        case TipoCampo::Flutuante:
            m.linha[nome] = "12.34";
            break;
        case TipoCampo::Data:
            m.linha[nome] = "2024-05-06";
            break;
        case TipoCampo::Hora:
            m.linha[nome] = "10:20:30";
            break;
        case TipoCampo::DataHora:
            m.linha[nome] = "2024-05-06 10:20:30";
            break;
        case TipoCampo::Binario:
            m.linha[nome] = nullptr;
            break;
        default: {
            const int tamanho = d.fieldSize(i) > 0 ? std::min(d.fieldSize(i), 40) : 40;
            m.linha[nome] = std::string(size_t(tamanho), 'A');
        }
        }
        if (campos[i].compare(QLatin1String("codigo"), Qt::CaseInsensitive) == 0) m.codigo = nome;
        if (campos[i].compare(QLatin1String("descricao"), Qt::CaseInsensitive) == 0)
            m.descricao = nome;
    }
    return m;
}

// The traffic API's route: the count, then the page each "first 100 skip N" asks for.
void servidor(ServidorHttp &s, const Modelo &m, int total)
{
    s.responde("POST", "/TVendas/sqlnobanco",
               [&m, total](const httplib::Request &q, httplib::Response &r) {
                   const std::string sql = Json::parse(q.body).value("SQL", std::string());
                   Json detalhe = Json::array();
                   if (sql.rfind("select count(*)", 0) == 0) {
                       detalhe.push_back({{"QTDREGISTROS", total}});
                   } else {
                       static const QRegularExpression pula(QStringLiteral("skip (\\d+)"));
                       const int inicio =
                           pula.match(QString::fromStdString(sql)).captured(1).toInt();
                       for (int i = inicio; i < std::min(total, inicio + 100); ++i) {
                           Json linha = m.linha;
                           linha[m.codigo] = std::to_string(i + 1);
                           linha[m.descricao] = "PRODUTO " + std::to_string(i + 1);
                           detalhe.push_back(std::move(linha));
                       }
                   }
                   const Json resposta = {{"resultado", true},
                                          {"mensagem", "ok"},
                                          {"qtdregistros", detalhe.size()},
                                          {"detalhe", std::move(detalhe)}};
                   // a type the server does not compress: its own work is no figure of the
                   // till's
                   r.set_content(resposta.dump(), "application/octet-stream");
               });
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto [n, forcada] = argumentosmedida(app.arguments(), 50000);
    MensageiroConsole console;
    InstalacaoTeste inst;
    schema::defineescritaforcada(caminho(QStringLiteral("c:\\duvela\\duvel.fdb")), forcada);
    usuariomedida();

    const QString lista = instrucaoimportacao(QStringLiteral("produtos"))
                              .section(QStringLiteral(" from "), 0, 0)
                              .mid(7);
    const Modelo m = modelo(lista);
    ServidorHttp s;
    servidor(s, m, n);
    geral->urlapitvenda = s.url(QStringLiteral("/TVendas"));
    geral->apontamento = QStringLiteral("A1B2");
    geral->tipoconexaopdv = 1;

    // the time of every thousandth row written
    std::vector<qint64> marcas;
    QElapsedTimer t;
    int linhas = 0;
    defineganchogravacao([&](const QString &sql) {
        if (!sql.startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive)) return;
        if (++linhas % 1000 == 0) marcas.push_back(t.elapsed());
    });

    Tfuntef menu;
    if (!zerapicomemoria())
        std::printf("(the peak cannot be started over: figures from the start)\n");
    const double base = memoriaprocesso("VmRSS");
    std::printf("%d products of %d columns, in pages of 100, forced writes %s\n", n,
                int(m.linha.size()), forcada ? "on" : "off");
    std::printf("resident before the import: %.1f MB\n", base);
    t.start();
    menu.capturadadosjson(QStringLiteral("produtos"));
    const qint64 ms = t.elapsed();
    const double pico = memoriaprocesso("VmHWM");
    defineganchogravacao({});

    Dataset contagem(&geral->conexao);
    contagem.open(QStringLiteral("select count(*) from produtos"));
    const int gravados = contagem.field(0).asInteger();
    std::printf("imported: %d products in %.1f s (%.0f a second)\n", gravados, ms / 1000.0,
                gravados * 1000.0 / std::max<qint64>(ms, 1));
    if (marcas.size() >= 2) {
        const qint64 primeiro = marcas.front();
        const qint64 ultimo = marcas.back() - marcas[marcas.size() - 2];
        std::printf("first thousand rows %lld ms (with the count and the first pages' waits), "
                    "last thousand %lld ms, last / first %.2f\n",
                    static_cast<long long>(primeiro), static_cast<long long>(ultimo),
                    double(ultimo) / std::max<qint64>(primeiro, 1));
        const qint64 segundo = marcas[1] - marcas[0];
        std::printf("second thousand %lld ms, last / second %.2f\n",
                    static_cast<long long>(segundo), double(ultimo) / std::max<qint64>(segundo, 1));
    }
    std::printf("each thousand rows, ms:");
    for (size_t i = 0; i < marcas.size(); ++i)
        std::printf(" %lld", static_cast<long long>(marcas[i] - (i ? marcas[i - 1] : 0)));
    std::printf("\n");
    std::printf("peak resident %.1f MB, %+.1f MB above the start (%.1f KB a product)\n", pico,
                pico - base, (pico - base) * 1024 / std::max(gravados, 1));
    std::printf("resident after: %.1f MB\n", memoriaprocesso("VmRSS"));
    return gravados == n ? 0 : 1;
}
