#include "db/UConnectDialog.h"

namespace {

std::shared_ptr<IConnectDialog> &CurrentDialog()
{
    static std::shared_ptr<IConnectDialog> dialog;
    return dialog;
}

} // namespace

IConnectDialog *ConnectDialog()
{
    return CurrentDialog().get();
}

void SetConnectDialog(std::shared_ptr<IConnectDialog> ADialog)
{
    CurrentDialog() = std::move(ADialog);
}
