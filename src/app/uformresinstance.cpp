#include "uformresinstance.h"

#include "uformres.h"

#include <QPointer>
#include <memory>

namespace {

QPointer<TFormRes> g_installed;

TFormRes *Fallback()
{
    static std::unique_ptr<TFormRes> res;
    if (!res)
        res = std::make_unique<TFormRes>();
    return res.get();
}

} // namespace

TFormRes *FormRes()
{
    return g_installed ? g_installed.data() : Fallback();
}

void SetFormRes(TFormRes *res)
{
    g_installed = res;
}
