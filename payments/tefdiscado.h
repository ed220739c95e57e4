#pragma once

#include <QString>

// The file-exchange TEF: the till and a TEF manager program talk through text files in the
// manager's folder. Three managers can stand beside the till: 0 "c:\tef_dial\", 1
// "c:\tef_disc\" and 2 "c:\hipertef\". Every operation reports through tefretorno: "0" done,
// anything else not done.

// Result of the last operation.
extern QString tefretorno;
// The manager chosen (0, 1 or 2) and its folder, which prefixes every exchange file.
extern int gerenciadortef;
extern QString pastagerenciadortef;

// Chooses the manager; its folder follows with pastagerenciador().
void escolhegerenciador(int indice);
// Points the exchange at the chosen manager's folder.
void pastagerenciador();
// Sends the activation request and waits for the manager: tefretorno "0" when it answered.
void ativagerenciador();
// Deletes the manager's answer when all it says is that the operator cancelled.
void apagarespostacancelada();
// Non-confirmation of the last transaction when its answer is complete.
void cancelaultimatransacao();
// Which manager still holds request or answer files: 0, 1, 2, 5 (more than one) or 999.
int gerenciadorpendente();
// Deletes the request, status and answer files of the chosen manager and the local copies.
void apagaarquivostef();
// Deletes the exchange files of the chosen manager.
void limpatef();
// Writes the receipt of the last answer to "C:\duvela\tef.imp".
void gravacomprovantetef();
