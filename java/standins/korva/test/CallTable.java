package korva.test;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicLong;

// What the bridge's tests call: one member per argument and result type, fields, exceptions, proxies.
public class CallTable {
  public static final String NAME = "call-table";
  public static int counter = 7;
  public static long big = 1L << 40;

  public final String label;
  public int count;
  public double ratio = 0.5;
  public boolean flag = true;
  public CallTable child;

  public CallTable(String label) { this.label = label; }
  public CallTable(String label, int count) {
    this.label = label;
    this.count = count;
  }

  public static int add(int a, int b) { return a + b; }
  public static long twice(long v) { return v * 2; }
  public static boolean not(boolean v) { return !v; }
  public static double half(double v) { return v / 2; }
  public static float third(float v) { return v / 3; }
  public static String echo(String s) { return s; }
  public static int length(String s) { return s == null ? -1 : s.length(); }
  public static String join(String[] parts) { return String.join(",", parts); }
  public static int[] range(int n) {
    int[] r = new int[n];
    for (int i = 0; i < n; ++i) r[i] = i;
    return r;
  }
  public static int sum(int[] v) {
    int s = 0;
    for (int x : v) s += x;
    return s;
  }
  public static byte[] reversed(byte[] in) {
    byte[] out = new byte[in.length];
    for (int i = 0; i < in.length; ++i) out[i] = in[in.length - 1 - i];
    return out;
  }
  public static String[] split(String s) { return s.split(","); }
  public static Object nothing() { return null; }
  public static String kind(Object o) { return o == null ? "null" : o.getClass().getName(); }
  public static String kind(String s) { return "string"; }
  public static long widen(long v) { return v + 1; }
  public static void fail(String message) { throw new IllegalStateException(message); }
  public static CallTable make(String label) { return new CallTable(label); }

  public String label() { return label; }
  public int addTo(int v) {
    count += v;
    return count;
  }
  public String describe(CallTable other) { return label + "+" + (other == null ? "null" : other.label); }
  public void adopt(CallTable c) { child = c; }

  public interface Listener {
    int onValue(int thread, int sequence, String text);
  }

  // Calls the listener from `threads` threads, `count` times each, and returns the sum of its answers.
  public static long driveFromThreads(Listener l, int threads, int count) throws InterruptedException {
    AtomicLong sum = new AtomicLong();
    List<Thread> started = new ArrayList<>();
    for (int t = 0; t < threads; ++t) {
      final int id = t;
      Thread th = new Thread(() -> {
        for (int i = 0; i < count; ++i) sum.addAndGet(l.onValue(id, i, "t" + id));
      });
      th.start();
      started.add(th);
    }
    for (Thread th : started) th.join();
    return sum.get();
  }

  // Calls the listener once and reports what it threw.
  public static String callAndCatch(Listener l) {
    try {
      return "returned " + l.onValue(-1, 0, "boom");
    } catch (RuntimeException e) {
      return e.getClass().getName() + ": " + e.getMessage();
    }
  }

  public static String describeProxy(Listener l) { return String.valueOf(l.equals(l)) + "," + (l.hashCode() == l.hashCode()); }
}
