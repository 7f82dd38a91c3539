package org.drawingschool.app;

import java.util.ArrayList;
import java.util.List;

/** Stands in for the phone's activity: records every call the game makes. */
public class AppActivity {
    private static final List<String> calls = new ArrayList<>();
    public static String language = "de-AT";

    public static String getLanguage() {
        calls.add("getLanguage");
        return language;
    }

    public static void openPlayStroreUrl() {
        calls.add("openPlayStroreUrl");
    }

    public static void openURL(String url) {
        calls.add("openURL " + url);
    }

    /** The calls since the last time, one a line; forgets them. */
    public static String takeCalls() {
        String all = String.join("\n", calls);
        calls.clear();
        return all;
    }
}
