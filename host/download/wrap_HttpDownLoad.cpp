// HttpDownLoad for scripts: "New", the download and callback methods, and its three watched fields.
#include "host/download/wrap_HttpDownLoad.h"

#include <cstdint>

#include "binding/Class.h"
#include "host/download/HttpDownLoad.h"

namespace korva::host {

void wrap_HttpDownLoad(binding::State& s) {
  // The three defaults fill the trailing total, time and readWriteTime, so a script can pass just
  // url and savePath; the first is written as std::int64_t to match total's type. m_nDownLoadBytes
  // gets a setter as well as a getter, while progress and isDone have a getter alone.
  binding::beginClass<HttpDownLoad>(s, "HttpDownLoad")
      .method<&HttpDownLoad::DownLoad>("DownLoad", binding::Defaults{std::int64_t(0), 0, 0})
      .method<&HttpDownLoad::SetDownloadProgressCallBack>("SetDownloadProgressCallBack")
      .method<&HttpDownLoad::SetDownloadExceptionCallBack>("SetDownloadExceptionCallBack")
      .method<&HttpDownLoad::Clear>("Clear")
      .method<&HttpDownLoad::Destroy>("Destroy")
      .constructor<>()
      .property<&HttpDownLoad::downLoadBytes, &HttpDownLoad::setDownLoadBytes>("m_nDownLoadBytes")
      .property<&HttpDownLoad::progress>("progress")
      .property<&HttpDownLoad::isDone>("isDone");
}

}  // namespace korva::host
