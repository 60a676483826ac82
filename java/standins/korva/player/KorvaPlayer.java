package korva.player;

// Stand-in of the player's activity holder: the game's current activity.
public final class KorvaPlayer {
  public static Object currentActivity = new com.qngame.game.GameActivity();
}
