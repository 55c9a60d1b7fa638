#version 100
// Texture unit 0 tinted by the primary colour; both are premultiplied by alpha.
precision mediump float;

uniform sampler2D kvxTexture0;
uniform vec4 kvxPrimaryColor;

varying vec2 vTexCoord0;

void main()
{
    gl_FragColor = texture2D(kvxTexture0, vTexCoord0) * kvxPrimaryColor;
}
