package org.drawingschool.test;

/** Host methods that go wrong or echo what they get, for the bridge itself. */
public class Misbehaving {
    public static void fail() {
        throw new IllegalStateException("the host gave up");
    }

    public static String failWithResult() {
        throw new IllegalStateException("no answer");
    }

    /** The argument's UTF-16 length and code points, then the argument itself. */
    public static String echo(String s) {
        StringBuilder b = new StringBuilder();
        b.append(s.length()).append(':');
        s.codePoints().forEach(c -> b.append(Integer.toHexString(c)).append(' '));
        return b.append('|').append(s).toString();
    }

    public static String twoArguments(String a, String b) {
        return a + "+" + b;
    }

    public static String nothing() {
        return null;
    }
}
