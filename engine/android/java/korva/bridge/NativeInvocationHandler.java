package korva.bridge;

import java.lang.ref.Cleaner;
import java.lang.reflect.InvocationHandler;
import java.lang.reflect.Method;

// The invocation handler of every proxy the native bridge makes: calls go to the native handler whose
// id it holds; the id is released when the handler becomes unreachable.
public final class NativeInvocationHandler implements InvocationHandler {
  private static final Cleaner CLEANER = Cleaner.create();
  private final long peer;

  public NativeInvocationHandler(long peer) {
    this.peer = peer;
    CLEANER.register(this, new ReleasePeer(peer));
  }

  static native Object invokeNative(long peer, Object proxy, Method method, Object[] args);
  static native void releaseNative(long peer);

  @Override
  public Object invoke(Object proxy, Method method, Object[] args) throws Throwable {
    if (method.getDeclaringClass() == Object.class) {
      switch (method.getName()) {
        case "equals": return proxy == args[0];
        case "hashCode": return System.identityHashCode(proxy);
        case "toString": return "native proxy " + peer;
        default: break;
      }
    }
    Object result = invokeNative(peer, proxy, method, args);
    Class<?> type = method.getReturnType();
    if (result == null && type.isPrimitive() && type != void.class) return defaultOf(type);
    return result;
  }

  private static Object defaultOf(Class<?> type) {
    if (type == boolean.class) return false;
    if (type == char.class) return (char) 0;
    if (type == byte.class) return (byte) 0;
    if (type == short.class) return (short) 0;
    if (type == int.class) return 0;
    if (type == long.class) return 0L;
    if (type == float.class) return 0f;
    return 0d;
  }
}

final class ReleasePeer implements Runnable {
  private final long peer;

  ReleasePeer(long peer) { this.peer = peer; }

  @Override
  public void run() { NativeInvocationHandler.releaseNative(peer); }
}
