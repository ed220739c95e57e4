#pragma once

#include "core/dataset.h"
#include "platform/http/clientehttp.h"

#include <QObject>
#include <QString>

// The integration data module: the shared REST components of chamarota (the request under
// way, the last reply and the rows read from it), the credentials of the call under way and
// the company-lookup endpoints. Created by the login right after the shared data module and
// kept to the end of the process. A worker thread reads only its constants.
class Tdmintegracao : public QObject
{
    Q_OBJECT

public:
    explicit Tdmintegracao(QObject *parent = nullptr);
    ~Tdmintegracao() override;

    RequisicaoHttp RESTRequest1;
    RespostaHttp RESTResponse1;
    // The rows of the last reply chamarota read, until the next call; readers of the reply
    // read the dataset of datas1.
    Dataset FDMemTable1;
    Dataset *const datas1 = &FDMemTable1;

    // Credentials of the chamarota call under way; empty between calls.
    QString tusername;
    QString tPassword;
    // The account of the suite's catalogue service.
    static inline const QString tusernamecatalogo = QStringLiteral("morzancatalogo");
    static inline const QString tpasswordcatalogo =
        QStringLiteral("7C41E09B2D5F83A6C1E4B97D0A3F6258");

    // The three company-lookup endpoints: servicos.ini, section SERVICOS, keys urlcnpj1 to
    // urlcnpj3 (base addresses); empty when not configured.
    QString urlcnpj1;
    QString urlcnpj2;
    QString urlcnpj3;

private:
    void DataModuleCreate();
};

extern Tdmintegracao *dmintegracao;
// Creates dmintegracao when it does not exist yet.
void criadmintegracao();
