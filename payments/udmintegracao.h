#pragma once

#include <QObject>

// The integration data module: the shared REST components of the web platforms. Created by
// the login right after the shared data module and kept to the end of the process.
class Tdmintegracao : public QObject
{
    Q_OBJECT

public:
    explicit Tdmintegracao(QObject *parent = nullptr);
    ~Tdmintegracao() override;
};

extern Tdmintegracao *dmintegracao;
// Creates dmintegracao when it does not exist yet.
void criadmintegracao();
