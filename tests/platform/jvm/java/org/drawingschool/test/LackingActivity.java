package org.drawingschool.test;

/** An activity of an older host: none of the three methods the game asks for
 *  (openURL is there, but with another signature). */
public class LackingActivity {
    public static int urlsOpened = 0;

    public static void openURL(int page) {
        urlsOpened++;
    }
}
